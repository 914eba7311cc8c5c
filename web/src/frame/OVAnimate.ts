// Numeric animation for the frame's panels and zoom: about 60 steps a second from one value to
// another, the last step landing exactly on the target at the end of the duration. Every step
// is timed from the start, so late timers do not stretch the animation.
const kStepMilliseconds = 16;

export interface OVAnimation {
  cancel(): void;
  // Takes the last step, and what follows the animation, at once; nothing once it has ended.
  finish(): void;
  // Until its last step, its cancel or its finish.
  readonly running: boolean;
}

// Ease in and out, as the panels and zooms move.
export function easeInOut(t: number): number {
  return t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
}

export function animateNumber(from: number, to: number, milliseconds: number, step: (value: number) => void, done?: () => void, ease: (t: number) => number = easeInOut): OVAnimation {
  const steps = Math.max(1, Math.round(milliseconds / kStepMilliseconds));
  const timers: ReturnType<typeof setTimeout>[] = [];
  let ended = false;
  const end = () => {
    ended = true;
    for (const timer of timers) clearTimeout(timer);
  };
  for (let index = 1; index <= steps; index++) {
    const t = index / steps;
    const eased = ease(t);
    const value = index === steps ? to : from + (to - from) * eased;
    timers.push(
      setTimeout(() => {
        if (index === steps) ended = true;
        step(value);
        if (index === steps) done?.();
      }, Math.round(t * milliseconds)),
    );
  }
  return {
    cancel: end,
    finish() {
      if (ended) return;
      end();
      step(to);
      done?.();
    },
    get running() {
      return !ended;
    },
  };
}
