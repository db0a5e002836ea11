// The desktop notifications the web view offers the page. The host grants them to the app's own page and shows them
// as the system's notifications; a click on one shows the window and reaches the page through `aoClicar`.

/** The user's decision as the web view knows it: null when it has not been asked yet or there is no service. */
export function permissaoConhecida(): boolean | null {
  const servico = globalThis.Notification;
  if (servico === undefined) return null;
  if (servico.permission === "granted") return true;
  if (servico.permission === "denied") return false;
  return null;
}

/** Asks for the permission; true only when granted. Rejects when there is no notification service. */
export async function pedirPermissao(): Promise<boolean> {
  const servico = globalThis.Notification;
  if (servico === undefined) throw new Error("Sem notificações neste ambiente");
  return (await servico.requestPermission()) === "granted";
}

export interface NotificacaoMostrada {
  fechar(): void;
}

/**
 * Raises a notification. `marca` names what it is about: a newer one with the same mark takes its place on the
 * desktop. `aoFechar` runs once it is gone, clicked or dismissed. Throws when the service refuses.
 */
export function mostrarNotificacao(
  titulo: string,
  corpo: string,
  marca: string,
  aoClicar: () => void,
  aoFechar: () => void,
): NotificacaoMostrada {
  const notificacao = new Notification(titulo, { body: corpo, tag: marca });
  notificacao.onclick = aoClicar;
  notificacao.onclose = aoFechar;
  notificacao.onerror = aoFechar;
  return { fechar: () => notificacao.close() };
}
