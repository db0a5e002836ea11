// The conversations that existed before this computer was linked, brought from the phone. The key that opens the
// phone's archive never goes to the server: it is made with each pairing code and reaches the phone through the
// camera, then lives in the vault until sign-out. Waiting transfers are imported one run at a time, each
// acknowledged even when it could not be opened, so the phone can be asked again.
import { cofreApagar, cofreGravar, cofreLer, importarHistorico, novaChaveHistorico } from "../../host/comandos";
import { avisar } from "../alertas/avisos";
import { atualizarSelo } from "../alertas/notificacoes";
import { diagnosticar, diagnosticarEm } from "../comum/diagnostico";
import { estadoCliente, marcarMudanca } from "../comum/estado";
import { aoEsquecerConta, geracaoDaConta } from "../comum/memoriaDaConta";
import { api, textoDoErro } from "../conexao/api";
import { varrerMidia } from "../midia/recebidas";

/** How long the client waits for the phone, one delay after another: 114 s in all. */
export const ESPERAS_DO_HISTORICO_MS = Object.freeze([3000, 6000, 10000, 20000, 30000, 45000]);

// The key of the code shown last; it leaves memory only for the vault, once that code is approved.
let chaveEmMemoria: string | null = null;
// The generation of the account whose import is running; null when none runs.
let importando: number | null = null;

const entradaDaChave = (userId: string) => `historico.${userId}`;

/** Makes the history key of a new pairing code; it replaces the key of any earlier code. */
export async function criarChaveHistorico(): Promise<string> {
  const chave = await novaChaveHistorico();
  chaveEmMemoria = chave;
  return chave;
}

/**
 * Stores the key of the approved code for the account and forgets it in memory. A failing write is only reported:
 * the approval goes on, and the account simply never finds its transfers.
 */
export async function guardarChaveHistorico(userId: string): Promise<void> {
  const chave = chaveEmMemoria;
  if (chave === null) return;
  chaveEmMemoria = null;
  await cofreGravar(entradaDaChave(userId), chave).catch(diagnosticarEm("guardar a chave do histórico"));
}

/** Deletes the account's key (sign-out). Never fails. */
export async function apagarChaveHistorico(userId: string): Promise<void> {
  await cofreApagar(entradaDaChave(userId)).catch(diagnosticarEm("apagar a chave do histórico"));
}

async function chaveGuardada(userId: string): Promise<string | null> {
  try {
    const chave = await cofreLer(entradaDaChave(userId));
    return typeof chave === "string" && chave !== "" ? chave : null;
  } catch {
    return null;
  }
}

/** "3 mensagens trazidas do celular". */
export function textoDaContagem(n: number): string {
  return `${n} ${n === 1 ? "mensagem trazida" : "mensagens trazidas"} do celular`;
}

/**
 * Imports every waiting transfer into the store and answers how many messages came. A second call while one runs
 * answers 0 at once. Fails only when the transfers cannot be listed. Work that ends after a sign-out touches
 * neither the state nor the screens.
 */
export async function importarPendentes(userId: string): Promise<number> {
  if (importando !== null) return 0;
  const geracao = geracaoDaConta();
  importando = geracao;
  const daConta = () => geracao === geracaoDaConta();
  try {
    const chave = await chaveGuardada(userId);
    if (chave === null || !daConta()) return 0;
    const { transfers } = await api.historico.pendentes();
    const transferencias = Array.isArray(transfers) ? transfers : [];
    if (!daConta()) return 0;
    if (transferencias.length > 0) estadoCliente.set({ historico: "trazendo" });
    let trazidas = 0;
    for (const { id, downloadUrl } of transferencias) {
      if (typeof id !== "string" || typeof downloadUrl !== "string") continue;
      try {
        const { mensagens } = await importarHistorico(chave, downloadUrl, userId);
        if (Number.isFinite(mensagens)) trazidas += mensagens;
      } catch (erro) {
        diagnosticar("Histórico do celular não abriu", erro);
      }
      if (!daConta()) return 0;
      await api.historico.concluido(id).catch(() => "the server offers it again; importing it twice adds nothing");
      if (!daConta()) return 0;
    }
    if (transferencias.length > 0) {
      estadoCliente.set({ historico: "pronto" });
      // Any list entry may be new; the conversations already shown are read again for the older messages.
      marcarMudanca({ conversas: true });
      const comVersao = Object.keys(estadoCliente.get().versaoMensagens);
      if (comVersao.length > 0) marcarMudanca({ conversas: false, mensagens: comVersao });
      atualizarSelo().catch(diagnosticarEm("atualizar o selo"));
      void varrerMidia();
    }
    return trazidas;
  } finally {
    if (importando === geracao) importando = null;
  }
}

const avisarContagem = (n: number) => avisar("ok", textoDaContagem(n));

/** Waits for the phone's history after a pairing or a new request, checking at each delay. */
export async function esperarHistorico(userId: string): Promise<void> {
  estadoCliente.set({ historico: "esperando" });
  // Signing out, even back into the same account, ends this wait.
  const geracao = geracaoDaConta();
  const daConta = () => geracao === geracaoDaConta() && estadoCliente.get().eu?.id === userId;
  for (const espera of ESPERAS_DO_HISTORICO_MS) {
    await new Promise((pronto) => setTimeout(pronto, espera));
    if (!daConta()) return;
    const trazidas = await importarPendentes(userId).catch(() => 0);
    if (!daConta()) return;
    if (trazidas > 0) {
      avisarContagem(trazidas);
      return;
    }
    if (estadoCliente.get().historico === "pronto") return;
  }
  if (estadoCliente.get().historico === "esperando") estadoCliente.set({ historico: "nada" });
}

/** Asks the phone, through the server, for its history again, and waits for it. Fails with the server's error. */
export async function pedirHistorico(): Promise<void> {
  await api.historico.pedir();
  avisar("info", "Pedimos as conversas ao seu celular. Deixe o app aberto nele.");
  const eu = estadoCliente.get().eu?.id;
  if (eu) void esperarHistorico(eu);
}

/** The user's "bring my conversations" button: asks the phone again, a failure told as an error toast. */
export async function trazerConversasDoCelular(): Promise<void> {
  try {
    await pedirHistorico();
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
  }
}

/** The server says a transfer is waiting: import it, and tell the count. Never fails. */
export function historicoChegou(): void {
  const eu = estadoCliente.get().eu?.id;
  if (!eu) return;
  const geracao = geracaoDaConta();
  importarPendentes(eu).then((trazidas) => {
    if (trazidas > 0 && geracao === geracaoDaConta()) avisarContagem(trazidas);
  }, diagnosticarEm("trazer o histórico do celular"));
}

aoEsquecerConta(() => {
  importando = null;
});
