// What the bubbles' actions do. Handlers stay the same object for the view's life, so a bubble never redraws
// because of them; they read the current conversation through a ref.
import { useCallback, useMemo, useRef } from "react";
import { avisar } from "../../core/alertas/avisos";
import { confirmar } from "../../core/comum/sistema";
import { textoDoErro } from "../../core/conexao/api";
import { type Botao, descartar, responderBotao, tentarDeNovo } from "../../core/envio/caixaDeSaida";
import { apagarMensagem, reagir } from "../../core/envio/operacoes";
import type { Mensagem } from "../../registros";
import type { Acao } from "../bolhas/tipos";

const CONFIRMACOES = {
  apagarParaMim: "Apagar esta mensagem só para você?",
  apagarParaTodos: "Apagar esta mensagem para todos?",
} as const;

interface Alvos {
  conversa: string;
  responder: (m: Mensagem) => void;
  editar: (m: Mensagem) => void;
  seguirOFim: () => void;
}

const falhou = (erro: unknown) => avisar("erro", textoDoErro(erro));

export function useAcoes(alvos: Alvos) {
  const atual = useRef(alvos);
  atual.current = alvos;

  const aoAgir = useCallback((acao: Acao, m: Mensagem) => {
    const a = atual.current;
    const chave = typeof m.key === "string" ? m.key : "";
    switch (acao) {
      case "responder":
        return a.responder(m);
      case "editar":
        return a.editar(m);
      case "copiar":
        return void navigator.clipboard
          .writeText(typeof m.content === "string" ? m.content : "")
          .then(() => avisar("ok", "Texto copiado"), falhou);
      case "tentar":
        return void tentarDeNovo(chave).catch(falhou);
      case "descartar":
        return void descartar(chave).catch(falhou);
      case "apagarParaMim":
      case "apagarParaTodos": {
        // Only what the server holds can be deleted; an unsent row is discarded instead.
        if (typeof m.id !== "number" || typeof m.publicId !== "string" || m.publicId === "") return;
        return void confirmar(CONFIRMACOES[acao], "Apagar").then(
          (sim) => sim && apagarMensagem(m, acao === "apagarParaTodos" ? "everyone" : "me"),
        );
      }
    }
  }, []);

  const aoReagir = useCallback((m: Mensagem, emoji: string) => {
    void reagir(m, emoji);
  }, []);

  const aoBotao = useCallback((m: Mensagem, botao: Botao) => {
    const a = atual.current;
    a.seguirOFim();
    responderBotao(a.conversa, m, botao).catch(falhou);
  }, []);

  return useMemo(() => ({ aoAgir, aoReagir, aoBotao }), [aoAgir, aoReagir, aoBotao]);
}
