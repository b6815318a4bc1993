// Small waveform drawings used in hint popovers.

const kPaths: Record<string, string> = {
  Triangle: 'M0 10 L5 2 L15 18 L20 10',
  Sawtooth: 'M0 18 L10 2 L10 18 L20 2 L20 18',
  SawDown: 'M0 2 L10 18 L10 2 L20 18 L20 2',
  Pulse: 'M0 18 L0 2 L5 2 L5 18 L10 18 L10 2 L15 2 L15 18 L20 18',
  Square: 'M0 18 L0 2 L10 2 L10 18 L20 18 L20 2',
  Random: 'M0 12 L4 12 L4 4 L8 4 L8 16 L12 16 L12 8 L16 8 L16 14 L20 14',
  Noise: 'M0 10 L2 4 L3 15 L5 7 L6 17 L8 3 L10 13 L11 6 L13 16 L15 5 L16 12 L18 8 L20 14',
};

export function WaveIcon({ name, size = 20 }: { name: string; size?: number }) {
  const d = kPaths[name];
  if (!d) return null;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 20 20"
      aria-hidden="true"
      style={{ verticalAlign: 'middle', marginRight: 4 }}
    >
      <path d={d} fill="none" stroke="currentColor" strokeWidth="1.5" />
    </svg>
  );
}
