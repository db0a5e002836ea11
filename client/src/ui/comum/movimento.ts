// Scrolling the page does itself: it glides unless the user asked the desktop for less motion.
export const rolagem = (): ScrollBehavior =>
  window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth";
