import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The shell serves the build from orvale://localhost/ out of an embedded
// table, so every asset must be a real file: nothing inlined, one script,
// one stylesheet.
export default defineConfig({
  base: "/",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // A loaded CI machine renders jsdom slowly; a test ends on its own
    // assertions, never on the runner's clock.
    testTimeout: 60_000,
  },
});
