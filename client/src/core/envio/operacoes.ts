// The message and conversation operations the screens start with one request each, and what follows the answer:
// the server's copy goes into the store, so every screen rereads it. Messages are addressed by their public id.
// Operations the user started show their failure as a toast and answer false (or null); background ones are silent.
import { apagada } from "../../host/comandos";
import { ehObjeto as objeto, type Registro, textoCheio } from "../../registros";
import { avisar } from "../alertas/avisos";
import { diagnosticarEm } from "../comum/diagnostico";
import { estadoCliente, marcarMudanca, meuId } from "../comum/estado";
import { type AjusteDaConversa, ApiError, api, type OpcaoDaConversa, textoDoErro } from "../conexao/api";
import { receberConversas, receberMensagens } from "../leitura/sincronizacao";

const VISTAS_POR_PEDIDO = 100;

const TEXTOS_DAS_REACOES: Record<string, string> = {
  TOO_MANY_REACTIONS: "Cada pessoa pode deixar até 3 reações por mensagem.",
  REACTIONS_OFF: "As reações estão desligadas nesta conversa.",
  REACTION_NOT_ALLOWED: "Essa reação não está liberada nesta conversa.",
};

const TEXTOS_DA_VISUALIZACAO_UNICA: Record<string, string> = {
  ALREADY_OPENED: "Você já abriu esta mensagem.",
  EXPIRED: "Esta mídia não está mais disponível.",
};
const FALHA_DA_VISUALIZACAO_UNICA = "Não deu para abrir agora.";

/** The text of a failure whose `reason` has its own wording, else the common one (or the given fallback). */
function textoPorMotivo(erro: unknown, textos: Record<string, string>, padrao?: string): string {
  const motivo = erro instanceof ApiError ? erro.details.reason : undefined;
  if (typeof motivo === "string" && Object.hasOwn(textos, motivo)) return textos[motivo] as string;
  return padrao ?? textoDoErro(erro);
}

// The answered message goes into the store like any server copy; an answer without one changes nothing.
async function guardarMensagem(resposta: unknown): Promise<void> {
  if (objeto(resposta) && textoCheio(resposta.conversationId)) await receberMensagens([resposta], "ack");
}

async function guardarConversa(resposta: unknown): Promise<void> {
  if (objeto(resposta) && textoCheio(resposta.id)) await receberConversas([resposta]);
}

/** Edits the text of a sent message; a text equal to the old one once trimmed sends nothing. */
export async function editarMensagem(mensagem: Registro, texto: string): Promise<boolean> {
  const novo = texto.trim();
  const antigo = typeof mensagem.content === "string" ? mensagem.content.trim() : "";
  if (!textoCheio(mensagem.publicId) || novo === antigo) return false;
  try {
    await guardarMensagem(await api.mensagens.editar(mensagem.publicId, novo));
    return true;
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
    return false;
  }
}

/** Deletes a message for this user ("me") or for everyone; only messages the server has stored. */
export async function apagarMensagem(mensagem: Registro, escopo: "me" | "everyone"): Promise<boolean> {
  const { id, publicId, conversationId: conversa } = mensagem;
  if (typeof id !== "number" || !textoCheio(publicId) || !textoCheio(conversa)) return false;
  try {
    await api.mensagens.apagar(publicId, escopo);
    await apagada(conversa, id, escopo, new Date().toISOString());
    marcarMudanca({ mensagens: [conversa] });
    return true;
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
    return false;
  }
}

/** Adds the reaction, or takes it away when the user already left it on the message. */
export async function reagir(mensagem: Registro, reacao: string): Promise<boolean> {
  if (!textoCheio(mensagem.publicId) || reacao === "") return false;
  const reacoes = Array.isArray(mensagem.reactions) ? mensagem.reactions : [];
  const minha = reacoes.some(
    (r) => objeto(r) && r.reaction === reacao && Array.isArray(r.userIds) && r.userIds.includes(meuId()),
  );
  try {
    const resposta = minha
      ? await api.mensagens.tirarReacao(mensagem.publicId, reacao)
      : await api.mensagens.reagir(mensagem.publicId, reacao);
    await guardarMensagem(resposta);
    return true;
  } catch (erro) {
    avisar("erro", textoPorMotivo(erro, TEXTOS_DAS_REACOES));
    return false;
  }
}

/** Opens view-once media: answers the attachment to show (its `url` is usable now), or null. */
export async function abrirUmaVez(mensagem: Registro): Promise<Registro | null> {
  if (!textoCheio(mensagem.publicId)) return null;
  let resposta: unknown;
  try {
    resposta = await api.mensagens.abrirUmaVez(mensagem.publicId);
  } catch (erro) {
    avisar("erro", textoPorMotivo(erro, TEXTOS_DA_VISUALIZACAO_UNICA, FALHA_DA_VISUALIZACAO_UNICA));
    return null;
  }
  const anexos = objeto(resposta) && Array.isArray(resposta.attachments) ? resposta.attachments : [];
  const primeiro = anexos.find(objeto) ?? null;
  // The opened mark is the store's business; the media shows even when writing it fails.
  await guardarMensagem(objeto(resposta) ? resposta.message : null).catch(diagnosticarEm("gravar a mensagem aberta"));
  return primeiro;
}

async function ajustar(conversa: string, ajuste: AjusteDaConversa): Promise<boolean> {
  try {
    await guardarConversa(await api.conversas.ajustes(conversa, ajuste));
    return true;
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
    return false;
  }
}

export const silenciarConversa = (conversa: string, ligado: boolean) => ajustar(conversa, { isMuted: ligado });
export const fixarConversa = (conversa: string, ligado: boolean) => ajustar(conversa, { isPinned: ligado });
export const arquivarConversa = (conversa: string, ligado: boolean) => ajustar(conversa, { isArchived: ligado });

/** Clears the mark of a conversation marked unread, as it is opened. Failures are ignored. */
export async function tirarMarcaDeNaoLida(conversa: string): Promise<void> {
  try {
    await guardarConversa(await api.conversas.ajustes(conversa, { markedUnread: false }));
  } catch {
    // The mark stays until the conversation is opened again.
  }
}

async function mudarOpcao(conversa: string, opcao: OpcaoDaConversa): Promise<boolean> {
  try {
    await guardarConversa(await api.conversas.opcoes(conversa, opcao));
    return true;
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
    return false;
  }
}

/** Temporary messages for everyone in the conversation; null switches them off. */
export const mudarTemporarias = (conversa: string, segundos: number | null) =>
  mudarOpcao(conversa, { messageTtlSeconds: segundos });

/** Slow mode of a group; null switches it off. */
export const mudarModoLento = (conversa: string, segundos: number | null) =>
  mudarOpcao(conversa, { slowModeSeconds: segundos });

/** Starts (or finds) the direct conversation with a person and stores it; answers its id for the caller to open. */
export async function abrirDireta(userId: string): Promise<string | null> {
  try {
    const conversa = await api.conversas.direta(userId);
    if (!objeto(conversa) || !textoCheio(conversa.id)) throw new ApiError("INTERNAL", "", 0);
    await guardarConversa(conversa);
    return conversa.id;
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
    return null;
  }
}

/**
 * Saves the composer's draft on the server and answers whether it was saved. A failure shows nothing: the composer
 * forgets what it thought was saved, so the next change saves it again.
 */
export async function salvarRascunho(conversa: string, texto: string): Promise<boolean> {
  try {
    await api.conversas.rascunho(conversa, texto);
    return true;
  } catch {
    return false;
  }
}

/** Reports channel messages as seen and keeps the counts the server answers. Failures are ignored. */
export async function contarVistas(conversa: string, ids: readonly number[]): Promise<void> {
  for (let i = 0; i < ids.length; i += VISTAS_POR_PEDIDO) {
    let resposta: unknown;
    try {
      resposta = await api.conversas.vistas(conversa, ids.slice(i, i + VISTAS_POR_PEDIDO));
    } catch {
      continue;
    }
    const contagens = (objeto(resposta) && Array.isArray(resposta.views) ? resposta.views : []).filter(
      (v): v is { messageId: number | string; count: number } =>
        objeto(v) && (typeof v.messageId === "number" || textoCheio(v.messageId)) && typeof v.count === "number",
    );
    if (contagens.length === 0) continue;
    estadoCliente.set((e) => {
      const vistas: Record<string, number> = { ...e.vistas };
      for (const v of contagens) {
        Object.defineProperty(vistas, String(v.messageId), {
          value: v.count,
          enumerable: true,
          writable: true,
          configurable: true,
        });
      }
      return { vistas };
    });
  }
}
