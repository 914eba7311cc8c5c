// STAND-IN: records what the frame asks of the welcome screen; the welcome screen proper
// replaces it.
import { OVCallRecorder } from "../standin/OVCallRecorder";

export class OVWelcomeScreen extends OVCallRecorder {
  constructor() {
    super();
    this.record("constructor");
  }

  // Until the toolbar exists no toolbar is created.
  createToolbar(): void {
    this.record("createToolbar");
  }
}
