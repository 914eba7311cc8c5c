// The keyed list of events; defined beside OVEvent, whose children it holds.
export { OVEventList } from "./OVEvent";
