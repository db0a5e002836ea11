// The REST interface under /v1/. Everything but the pairing and the renewal needs a Bearer access token.
import { conversaDoMembro } from "../acesso.js";
import {
  ajustar, criarDireta, gravarRascunho, marcarLida, mudarOpcoes, paginaDeMensagens,
} from "../conversas.js";
import { buscarUsuarios, gravarPrivacidade, IDIOMAS, lerPrivacidade, pastas, perfilDe, traduzir } from "../diversos.js";
import { erro } from "../erros.js";
import { concluirTransferencia, pedirHistorico, pendentes } from "../historico.js";
import type { Contexto, Roteador } from "../http.js";
import {
  abrirUmaVez, apagarMensagem, contarVistas, editarMensagem, enviarMensagem, reagir, tirarReacao,
} from "../mensagens.js";
import { concluir, presign } from "../midia.js";
import type { Nucleo } from "../nucleo.js";
import { conversaPara, mensagemPara, usuarioCompleto } from "../registros.js";
import {
  autenticar, consultarPareamento, iniciarPareamento, renovar, revogar, tokenDoCabecalho,
} from "../sessoes.js";
import { sincronizar } from "../sincronizacao.js";

export function rotasV1(r: Roteador, n: Nucleo): void {
  const quem = (ctx: Contexto) => autenticar(n, tokenDoCabecalho(ctx.req.headers.authorization));
  const eu = (ctx: Contexto) => quem(ctx).usuario.id;

  r.post("/v1/auth/qr/start", async (ctx) => iniciarPareamento(n, await ctx.corpo()));
  r.post("/v1/auth/qr/poll", async (ctx) => consultarPareamento(n, await ctx.corpo()));
  r.post("/v1/auth/refresh", async (ctx) => renovar(n, await ctx.corpo()));
  r.post("/v1/auth/logout", (ctx) => {
    revogar(n, quem(ctx).sessao);
    return undefined;
  });

  r.get("/v1/me", (ctx) => usuarioCompleto(quem(ctx).usuario));
  r.get("/v1/users/search", (ctx) => {
    quem(ctx);
    return buscarUsuarios(n, ctx.query);
  });
  r.get("/v1/users/{userId}", (ctx) => {
    quem(ctx);
    return perfilDe(n, ctx.params.userId);
  });
  r.get("/v1/sync", (ctx) => sincronizar(n, eu(ctx), ctx.query));

  r.post("/v1/conversations", async (ctx) => criarDireta(n, eu(ctx), await ctx.corpo()));
  r.get("/v1/conversations/{conversationId}", (ctx) => {
    const id = eu(ctx);
    return conversaPara(n, conversaDoMembro(n, ctx.params.conversationId, id).c, id);
  });
  r.patch("/v1/conversations/{conversationId}/settings", async (ctx) =>
    ajustar(n, eu(ctx), ctx.params.conversationId, await ctx.corpo()));
  r.post("/v1/conversations/{conversationId}/read", async (ctx) => {
    const id = eu(ctx);
    marcarLida(n, id, ctx.params.conversationId, (await ctx.corpo())?.lastReadMessageId);
    return undefined;
  });
  r.get("/v1/conversations/{conversationId}/messages", (ctx) =>
    paginaDeMensagens(n, eu(ctx), ctx.params.conversationId, ctx.query));
  r.post("/v1/conversations/{conversationId}/messages", async (ctx) => {
    const id = eu(ctx);
    const corpo = await ctx.corpo();
    if (corpo && typeof corpo === "object" && corpo.conversationId !== undefined && corpo.conversationId !== ctx.params.conversationId) {
      throw erro.validacao("conversationId do corpo difere do endereço", { field: "conversationId" });
    }
    const m = enviarMensagem(n, id, { ...corpo, conversationId: ctx.params.conversationId });
    return { message: mensagemPara(n, m, id) };
  });
  r.patch("/v1/conversations/{conversationId}/options", async (ctx) =>
    mudarOpcoes(n, eu(ctx), ctx.params.conversationId, await ctx.corpo()));
  r.put("/v1/conversations/{conversationId}/draft", async (ctx) => {
    gravarRascunho(n, eu(ctx), ctx.params.conversationId, await ctx.corpo());
    return undefined;
  });
  r.post("/v1/channels/{conversationId}/views", async (ctx) =>
    contarVistas(n, eu(ctx), ctx.params.conversationId, await ctx.corpo()));

  r.patch("/v1/messages/{publicId}", async (ctx) => editarMensagem(n, eu(ctx), ctx.params.publicId, await ctx.corpo()));
  r.del("/v1/messages/{publicId}", (ctx) => {
    apagarMensagem(n, eu(ctx), ctx.params.publicId, ctx.query.get("scope"));
    return undefined;
  });
  r.post("/v1/messages/{publicId}/reactions", async (ctx) =>
    reagir(n, eu(ctx), ctx.params.publicId, (await ctx.corpo())?.reaction));
  r.del("/v1/messages/{publicId}/reactions/{reaction}", (ctx) =>
    tirarReacao(n, eu(ctx), ctx.params.publicId, ctx.params.reaction));
  r.post("/v1/messages/{publicId}/open", (ctx) => abrirUmaVez(n, eu(ctx), ctx.params.publicId));

  r.post("/v1/media/presign", async (ctx) => presign(n, eu(ctx), await ctx.corpo()));
  r.post("/v1/media/complete", async (ctx) => concluir(n, eu(ctx), await ctx.corpo()));

  r.get("/v1/stickers", (ctx) => {
    quem(ctx);
    return { packs: n.estado.pacotes };
  });
  r.get("/v1/me/privacy", (ctx) => lerPrivacidade(n, eu(ctx)));
  r.put("/v1/me/privacy/{field}", async (ctx) => gravarPrivacidade(n, eu(ctx), ctx.params.field, await ctx.corpo()));
  r.get("/v1/translate/languages", (ctx) => {
    quem(ctx);
    return { enabled: n.config.traducao.ligada, languages: n.config.traducao.ligada ? IDIOMAS : [] };
  });
  r.post("/v1/translate", async (ctx) => traduzir(n, eu(ctx), await ctx.corpo()));
  r.get("/v1/folders", (ctx) => pastas(n, eu(ctx)));

  r.get("/v1/history", (ctx) => pendentes(n, quem(ctx).sessao));
  r.post("/v1/history/request", (ctx) => {
    pedirHistorico(n, quem(ctx).sessao);
    return undefined;
  });
  r.post("/v1/history/{transferId}/done", (ctx) => {
    concluirTransferencia(n, quem(ctx).sessao, ctx.params.transferId);
    return undefined;
  });
}
