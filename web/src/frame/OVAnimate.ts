// Numeric animation for the frame's panels and zoom: steps at about 60 per second from one value
// to another, the last step landing exactly on the target.
const kStepMilliseconds = 16;

export interface OVAnimation {
  cancel(): void;
}

export function animateNumber(from: number, to: number, milliseconds: number, step: (value: number) => void, done?: () => void): OVAnimation {
  const steps = Math.max(1, Math.round(milliseconds / kStepMilliseconds));
  let index = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const next = () => {
    index++;
    const t = index / steps;
    // Ease in and out, as the panels and zooms move.
    const eased = t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
    step(index === steps ? to : from + (to - from) * eased);
    if (index < steps) timer = setTimeout(next, milliseconds / steps);
    else done?.();
  };
  timer = setTimeout(next, milliseconds / steps);
  return {
    cancel() {
      if (timer !== null) clearTimeout(timer);
    },
  };
}
