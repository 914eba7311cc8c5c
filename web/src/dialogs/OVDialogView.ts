// What the main app asks of every dialog view it creates on a dialog slot.
export interface OVDialogView {
  element: HTMLElement;
}
