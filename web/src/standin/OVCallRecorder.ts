// STAND-IN support: the views the frame drives but later work draws are recording stand-ins
// until then. Each records the calls it receives, in order, so tests can check what the frame
// asked of them.
export type OVRecordedCall = [string, ...unknown[]];

export class OVCallRecorder {
  calls: OVRecordedCall[] = [];

  record(name: string, ...args: unknown[]): void {
    this.calls.push([name, ...args]);
  }

  // The calls of one name, each as its argument list.
  callsTo(name: string): unknown[][] {
    return this.calls.filter((call) => call[0] === name).map((call) => call.slice(1));
  }
}
