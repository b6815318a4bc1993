// The page benchmark: `npm run bench` builds the page and runs bench/page/ with the browser pinned to
// one core (not a test run: it prints its figures and checks nothing).
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const here = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  resolve: {
    // bench/page/ lies outside web/, so its imports of the page's packages resolve here.
    alias: { 'playwright-core': resolve(here, 'node_modules/playwright-core') },
  },
  test: {
    dir: resolve(here, '../bench/page'),
    include: ['**/*Bench.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
