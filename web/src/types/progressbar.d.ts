// The part of the progress-line library the sync binder uses.
declare module "progressbar.js" {
  interface ShapeOptions {
    strokeWidth?: number;
    color?: string;
    trailColor?: string;
    trailWidth?: number;
    svgStyle?: Record<string, string> | null;
  }
  class Line {
    constructor(container: HTMLElement | string, options?: ShapeOptions);
    set(progress: number): void;
    value(): number;
    destroy(): void;
  }
  const ProgressBar: { Line: typeof Line };
  export default ProgressBar;
}
