import { defineConfig } from "vitest/config";

// The host embeds exactly four files (index.html, one script, one style sheet, logo.png), so the bundle keeps
// stable names, never splits and never inlines the logo.
export default defineConfig({
  base: "./",
  build: {
    outDir: process.env.DOVURO_CLIENTE_SAIDA ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: "app.js",
        chunkFileNames: "app-[name].js",
        assetFileNames: (asset) => (asset.names?.[0]?.endsWith(".css") ? "app.css" : "[name][extname]"),
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["test/**/*.test.{ts,tsx}", "src/**/*.test.{ts,tsx}"],
  },
});
