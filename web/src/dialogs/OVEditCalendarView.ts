// STAND-IN: records what the frame asks of this dialog; the dialog proper replaces it.
import { OVDialogStandIn } from "../standin/OVDialogStandIn";

export class OVEditCalendarView extends OVDialogStandIn {}
