// Review screenshots: `npm run screenshots` drives the built page through its screens and writes
// web/review/ (not a test run: nothing is asserted beyond the screens opening).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['test/review/**/*.review.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
