import { defineConfig } from "vitest/config";

// Every test drives real processes on one X display and one D-Bus session, where the app is single-instance:
// files run one after another.
export default defineConfig({
  test: {
    include: ["testes/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
