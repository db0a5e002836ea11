// What the client does with each event the server pushes over the realtime connection. Payloads come from outside:
// an event whose fields are missing or of the wrong type is skipped whole, and a failing host command is left to the
// next sync; neither reaches the connection or the page.
import type { Socket } from "socket.io-client";
import { ajustarConversa, apagada, limparAte, reacoes } from "../../host/comandos";
import { objetoOuNulo, type Registro, semSurrogatosSoltos } from "../../registros";
import { avisar } from "../alertas/avisos";
import { diagnosticarEm } from "../comum/diagnostico";
import { comecouADigitar, estadoCliente, gravarPresenca, marcarMudanca, meuId, parouDeDigitar } from "../comum/estado";
import { sessaoAtual } from "../conexao/sessao";
import { aplicarMinhaLeitura } from "../leitura/recibos";
import { agendarSincronizacao, conferirConversa, receberConversas, receberMensagens } from "../leitura/sincronizacao";
import { historicoChegou } from "./historico";

const SYNC_APOS_MENSAGEM_MS = 8000;
const SYNC_APOS_GRUPO_MS = 500;

export const AVISO_DE_REVOGACAO = "Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.";

type Dados = Registro;

const objeto = objetoOuNulo;

function texto(valor: unknown): valor is string {
  return typeof valor === "string" && valor !== "";
}

function inteiro(valor: unknown): valor is number {
  return typeof valor === "number" && Number.isSafeInteger(valor);
}

// Background writes: a failure leaves the store as it was, and the next sync brings it level.
function emSegundoPlano(trabalho: Promise<unknown>): void {
  trabalho.catch(diagnosticarEm("gravar um evento"));
}

function mensagemRecebida(dados: unknown, nova: boolean): void {
  const msg = objeto(dados);
  if (msg === null || !texto(msg.conversationId)) return;
  // Whoever sent a message has stopped typing it; cleared before the message shows.
  if (nova && texto(msg.senderId) && msg.senderId !== meuId()) parouDeDigitar(msg.conversationId, msg.senderId);
  emSegundoPlano(receberMensagens([msg], "socket"));
  agendarSincronizacao(SYNC_APOS_MENSAGEM_MS);
}

function apagou(d: Dados): void {
  const { conversationId: conversa, messageId: id } = d;
  const escopo = d.scope ?? "everyone";
  if (!texto(conversa) || !inteiro(id) || !texto(escopo)) return;
  emSegundoPlano(
    apagada(conversa, id, escopo, new Date().toISOString()).then(() => marcarMudanca({ mensagens: [conversa] })),
  );
}

/**
 * A receipt moves the conversation's delivery and read positions, which the bubbles' marks are drawn from; no
 * message record changes, so the open window has nothing to read again.
 */
function marcarRecibo(conversa: string): void {
  marcarMudanca({ mensagens: [conversa], registros: { [conversa]: { gravados: [], removidas: [] } } });
}

function entregou(d: Dados): void {
  const { conversationId: conversa, userId, deliveredUpToId } = d;
  if (!texto(conversa) || !texto(userId) || !inteiro(deliveredUpToId) || userId === meuId()) return;
  emSegundoPlano(ajustarConversa(conversa, { deliveredUpToId }).then(() => marcarRecibo(conversa)));
}

function leu(d: Dados): void {
  const { conversationId: conversa, userId } = d;
  if (!texto(conversa) || !texto(userId)) return;
  if (userId === meuId()) {
    // The user read on another device.
    if (inteiro(d.upToId)) emSegundoPlano(aplicarMinhaLeitura(conversa, d.upToId));
    return;
  }
  const ate = d.readUpToId;
  if (!inteiro(ate)) return;
  emSegundoPlano(
    ajustarConversa(conversa, { readUpToId: ate, deliveredUpToId: ate }).then(() => marcarRecibo(conversa)),
  );
}

function reagiu(d: Dados): void {
  const { messageId: id, reactions } = d;
  if (!inteiro(id) || !Array.isArray(reactions)) return;
  emSegundoPlano(
    reacoes(id, reactions).then((conversa) => {
      if (texto(conversa)) marcarMudanca({ conversas: false, mensagens: [conversa] });
    }),
  );
}

function comecou(d: Dados): void {
  const { conversationId: conversa, userId, name } = d;
  // The user's own typing on another device never shows.
  if (!texto(conversa) || !texto(userId) || typeof name !== "string" || userId === meuId()) return;
  comecouADigitar(conversa, userId, name);
}

function parou(d: Dados): void {
  if (texto(d.conversationId) && texto(d.userId)) parouDeDigitar(d.conversationId, d.userId);
}

function presenca(d: Dados): void {
  if (texto(d.userId)) gravarPresenca([{ ...d, userId: d.userId }]);
}

function conversaMudou(d: Dados): void {
  if (texto(d.id)) emSegundoPlano(receberConversas([d]));
}

function conversaSumiu(d: Dados): void {
  if (texto(d.conversationId)) void conferirConversa(d.conversationId);
}

function limpou(d: Dados): void {
  const { conversationId: conversa, upToId } = d;
  if (!texto(conversa) || !inteiro(upToId)) return;
  emSegundoPlano(limparAte(conversa, upToId).then(() => marcarMudanca({ mensagens: [conversa] })));
}

function aoVivo(d: Dados): void {
  const { messageId, live } = d;
  const vivo = objeto(live);
  if (!(inteiro(messageId) || texto(messageId)) || vivo === null) return;
  // A computed key stays an own property even for "__proto__".
  estadoCliente.set((e) => ({ aoVivo: { ...e.aoVivo, [String(messageId)]: vivo } }));
}

function rascunho(d: Dados): void {
  const conversa = d.conversationId;
  if (!texto(conversa)) return;
  emSegundoPlano(
    ajustarConversa(conversa, { draft: d.draft ?? null }).then(() => marcarMudanca({ conversas: [conversa] })),
  );
}

function pedidoDeEntrada(d: Dados): void {
  const nome = texto(d.name) ? d.name : "Alguém";
  avisar("info", `${nome} pediu para entrar no grupo. Aprove pelo celular.`);
  agendarSincronizacao(SYNC_APOS_GRUPO_MS);
}

// Objects of bound sockets: a second registration on the same connection would handle every event twice.
const registradas = new WeakSet<Socket>();

/**
 * Binds the received events to one connection. `sair` signs out without telling the server, with the notice given.
 * "topics:changed" is accepted and ignored, so it has no handler.
 */
export function registrarEventos(conexao: Socket, sair: (aviso: string) => void): void {
  if (registradas.has(conexao)) return;
  registradas.add(conexao);

  const revogada = (d: Dados) => {
    const atual = sessaoAtual()?.sessionId;
    if (texto(d.sessionId) && d.sessionId === atual) sair(AVISO_DE_REVOGACAO);
  };

  // Every payload enters with its texts well formed, so none can carry a lone surrogate on to the host.
  const seguro =
    (tratar: (...args: unknown[]) => void) =>
    (...args: unknown[]) => {
      try {
        tratar(...args.map(semSurrogatosSoltos));
      } catch {
        // A handler's fault must not reach the connection's packet loop.
      }
    };
  const comDados: Record<string, (d: Dados) => void> = {
    "message:deleted": apagou,
    "message:delivered": entregou,
    "message:read": leu,
    "reaction:added": reagiu,
    "reaction:removed": reagiu,
    "typing:start": comecou,
    "typing:stop": parou,
    "presence:update": presenca,
    "conversation:new": conversaMudou,
    "conversation:updated": conversaMudou,
    "conversation:removed": conversaSumiu,
    "conversation:cleared": limpou,
    "session:revoked": revogada,
    "location:live": aoVivo,
    "draft:updated": rascunho,
  };
  const semDados: Record<string, () => void> = {
    "group:member_added": () => agendarSincronizacao(SYNC_APOS_GRUPO_MS),
    "group:member_removed": () => agendarSincronizacao(SYNC_APOS_GRUPO_MS),
    "folders:changed": () => estadoCliente.set((e) => ({ versaoPastas: e.versaoPastas + 1 })),
    "join-request:declined": () => avisar("info", "Seu pedido para entrar no grupo foi recusado."),
    "history:ready": historicoChegou,
  };
  // The notice has a wording for a missing name, so any payload is taken.
  conexao.on(
    "join-request:new",
    seguro((d) => pedidoDeEntrada(objeto(d) ?? {})),
  );

  conexao.on(
    "message:new",
    seguro((d) => mensagemRecebida(d, true)),
  );
  conexao.on(
    "message:updated",
    seguro((d) => mensagemRecebida(d, false)),
  );
  for (const [evento, tratar] of Object.entries(comDados)) {
    conexao.on(
      evento,
      seguro((d) => {
        const dados = objeto(d);
        if (dados !== null) tratar(dados);
      }),
    );
  }
  for (const [evento, tratar] of Object.entries(semDados)) conexao.on(evento, seguro(tratar));
}
