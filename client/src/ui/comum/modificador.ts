// Labels that name the keyboard modifiers and the machine follow the system the web view reports.
export const ehMac = () => typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");

/** "Ctrl+" or "⌘". */
export const rotuloCtrl = () => (ehMac() ? "⌘" : "Ctrl+");

/** "Alt+" or "⌥". */
export const rotuloAlt = () => (ehMac() ? "⌥" : "Alt+");

/** "computador" or "Mac", for sentences about this machine. */
export const nomeDaMaquina = () => (ehMac() ? "Mac" : "computador");

/** The system's name where a sentence names it: "Mac", "Windows" or, for this build's desktop, "Linux". */
export const nomeDoSistema = () => {
  if (ehMac()) return "Mac";
  return typeof navigator !== "undefined" && navigator.userAgent.includes("Windows") ? "Windows" : "Linux";
};
