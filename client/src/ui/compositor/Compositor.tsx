import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { constantes, useEstado } from "../../core/comum/estado";
import { textoDaFalha } from "../../core/conexao/api";
import { enviarFigurinha, enviarTexto, type OpcoesDeEnvio } from "../../core/envio/caixaDeSaida";
import { digitei, esquecerDigitacao, pareiDeDigitar } from "../../core/envio/digitando";
import { editarMensagem } from "../../core/envio/operacoes";
import { type Figurinha, lembrarFigurinha } from "../../core/preferencias/figurinhas";
import type { Mensagem, Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";
import { Protecao } from "../comum/Protecao";
import { BarraDeContexto } from "./BarraDeContexto";
import { MenuDeOpcoes } from "./MenuDeOpcoes";
import { contagem } from "./modoLento";
import { PainelDeEmojis } from "./PainelDeEmojis";
import { PainelDeFigurinhas } from "./PainelDeFigurinhas";
import { digitado, esquecerRascunho, guardarDigitado, salvarSeMudou, textoAoAbrir } from "./rascunhos";
import "./compositor.css";

export interface PropsDoCompositor {
  conversa: Conversa;
  resposta: Mensagem | null;
  edicao: Mensagem | null;
  /** Drops the reply and edit targets. */
  aoCancelar: () => void;
  /** Epoch milliseconds before which slow mode holds this user's next message; none when absent. */
  fimModoLento?: number | null;
  /** Opens the file picker; without it no attach button is offered. */
  aoAnexar?: () => void;
  /** A text or sticker went to the outbox (the view follows the bottom). */
  aoEnviar?: () => void;
}

type Aberto = "emojis" | "figurinhas" | "opcoes" | null;

const RASCUNHO_MS = 1500;
const ALTURA_MAXIMA = 190;
// The web view lays out a text box's whole text on every change, about a second and a half per million characters,
// so a pasted book would freeze the window. Four times the message limit still shows how far over it a text is.
const LIMITE_DA_CAIXA = 4 * constantes.mensagem;

/**
 * The box as tall as its text (or its placeholder), up to the most, then scrolling. Measuring lets the box fall to
 * its natural height for a moment; the row keeps its height meanwhile, or the message column above would grow with
 * it and, at its bottom, lose the last lines under the composer when the box grows back.
 */
function ajustarAltura(el: HTMLTextAreaElement) {
  const linha = el.parentElement;
  if (linha !== null) linha.style.minHeight = `${linha.offsetHeight}px`;
  el.style.height = "auto";
  const altura = el.scrollHeight;
  el.style.height = `${Math.min(altura, ALTURA_MAXIMA)}px`;
  el.style.overflowY = altura > ALTURA_MAXIMA ? "auto" : "hidden";
  if (linha !== null) linha.style.minHeight = "";
}

const chaveDe = (m: Mensagem | null): string | null => (m === null ? null : String(m.key ?? m.id ?? ""));

function podeMandarFigurinhas(c: Conversa): boolean {
  const permissoes = typeof c.myPermissions === "object" && c.myPermissions !== null ? c.myPermissions : {};
  const admin = c.myRole === "ADMIN" || c.myRole === "OWNER";
  return admin || c.type === "DIRECT" || (permissoes as Registro).sendStickers !== false;
}

/** The current time, refreshed every second until `fim` has passed. */
function useAgoraAte(fim: number | null): number {
  const [agora, setAgora] = useState(() => Date.now());
  useEffect(() => {
    if (fim === null) return;
    setAgora(Date.now());
    if (fim <= Date.now()) return;
    const relogio = setInterval(() => {
      const t = Date.now();
      setAgora(t);
      if (t >= fim) clearInterval(relogio);
    }, 1000);
    return () => clearInterval(relogio);
  }, [fim]);
  return agora;
}

/** The writing area of a conversation; a new conversation gets a fresh one. */
export function Compositor(props: PropsDoCompositor) {
  return <CompositorDaConversa key={props.conversa.id} {...props} />;
}

function CompositorDaConversa({
  conversa,
  resposta,
  edicao,
  aoCancelar,
  fimModoLento,
  aoAnexar,
  aoEnviar,
}: PropsDoCompositor) {
  const id = conversa.id;
  const eu = useEstado((e) => e.eu?.id ?? "");
  const [texto, setTexto] = useState(() => textoAoAbrir(id, conversa.draft?.text));
  const [aberto, setAberto] = useState<Aberto>(null);
  const caixa = useRef<HTMLTextAreaElement>(null);
  const salvamento = useRef<ReturnType<typeof setTimeout> | null>(null);
  const caretPendente = useRef<number | null>(null);
  const popover = useRef<HTMLDivElement>(null);
  const botaoEmojis = useRef<HTMLButtonElement>(null);
  const botaoFigurinhas = useRef<HTMLButtonElement>(null);
  const botaoOpcoes = useRef<HTMLButtonElement>(null);

  const editando = edicao !== null;
  const fim = editando || typeof fimModoLento !== "number" ? null : fimModoLento;
  const agora = useAgoraAte(fim);
  const restante = fim === null ? 0 : fim - agora;
  const contando = restante > 0;
  // A regular expression stops at the first visible character, so a pasted book costs nothing per redraw.
  const vazio = !/\S/.test(texto);
  const longo = texto.length > constantes.mensagem;

  // Leaving: the other side's typing mark lapses by itself; a waiting draft save runs now instead of being lost.
  useEffect(() => {
    caixa.current?.focus();
    return () => {
      esquecerDigitacao(id);
      if (salvamento.current !== null) {
        clearTimeout(salvamento.current);
        salvamento.current = null;
        void salvarSeMudou(id, digitado(id));
      }
    };
  }, [id]);

  // A new edit target fills the box with its text; when editing ends the typed draft comes back.
  const chaveDaEdicao = chaveDe(edicao);
  const conteudoDaEdicao = typeof edicao?.content === "string" ? edicao.content : "";
  const edicaoAnterior = useRef<string | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: only a different target refills the box, so a reread copy of the same message never undoes the typing
  useEffect(() => {
    const anterior = edicaoAnterior.current;
    edicaoAnterior.current = chaveDaEdicao;
    if (chaveDaEdicao !== null) {
      setTexto(conteudoDaEdicao);
      caretPendente.current = conteudoDaEdicao.length;
      const el = caixa.current;
      el?.focus();
      // The same text again causes no redraw, so the caret is placed here as well.
      if (el !== null && el.value === conteudoDaEdicao) el.setSelectionRange(el.value.length, el.value.length);
    } else if (anterior !== null) {
      setTexto(digitado(id));
    }
  }, [chaveDaEdicao, id]);

  const chaveDaResposta = chaveDe(resposta);
  useEffect(() => {
    if (chaveDaResposta !== null) caixa.current?.focus();
  }, [chaveDaResposta]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the box is measured again after every change of its text
  useLayoutEffect(() => {
    const el = caixa.current;
    if (el === null) return;
    ajustarAltura(el);
    if (caretPendente.current !== null) {
      el.setSelectionRange(caretPendente.current, caretPendente.current);
      caretPendente.current = null;
    }
  }, [texto]);

  // A wider or narrower box wraps the same text onto other lines: measured again whenever its width changes.
  useEffect(() => {
    const el = caixa.current;
    if (el === null || typeof ResizeObserver === "undefined") return;
    let largura = el.clientWidth;
    const observador = new ResizeObserver(() => {
      if (el.clientWidth === largura) return;
      largura = el.clientWidth;
      ajustarAltura(el);
    });
    observador.observe(el);
    return () => observador.disconnect();
  }, []);

  const pararSalvamento = () => {
    if (salvamento.current !== null) clearTimeout(salvamento.current);
    salvamento.current = null;
  };

  const mudar = (novo: string) => {
    setTexto(novo);
    if (!editando) {
      guardarDigitado(id, novo);
      pararSalvamento();
      salvamento.current = setTimeout(() => {
        salvamento.current = null;
        void salvarSeMudou(id, digitado(id));
      }, RASCUNHO_MS);
    }
    digitei(id, novo);
  };

  const cancelar = () => {
    if (editando) setTexto(digitado(id));
    aoCancelar();
  };

  const enviar = (opcoes: OpcoesDeEnvio = {}) => {
    const limpo = texto.trim();
    if (limpo === "" || longo || contando) return;
    pareiDeDigitar(id);
    setTexto("");
    esquecerRascunho(id);
    pararSalvamento();
    setAberto(null);
    if (edicao !== null) {
      aoCancelar();
      void editarMensagem(edicao, limpo);
      return;
    }
    if (resposta !== null) aoCancelar();
    aoEnviar?.();
    enviarTexto(id, limpo, resposta, opcoes).catch((erro: unknown) => {
      avisar("erro", textoDaFalha(erro));
      // The text was not stored: it comes back to the box unless something new was typed meanwhile.
      if (digitado(id) === "") {
        guardarDigitado(id, limpo);
        setTexto((atual) => (atual === "" ? limpo : atual));
      }
    });
  };

  const escolherFigurinha = (figurinha: Figurinha) => {
    setAberto(null);
    if (contando) return;
    lembrarFigurinha(figurinha);
    if (resposta !== null) aoCancelar();
    aoEnviar?.();
    enviarFigurinha(id, figurinha, resposta).catch((erro: unknown) => avisar("erro", textoDaFalha(erro)));
  };

  const inserirEmoji = (emoji: string) => {
    const el = caixa.current;
    const inicio = el?.selectionStart ?? texto.length;
    const fimDaSelecao = el?.selectionEnd ?? texto.length;
    caretPendente.current = inicio + emoji.length;
    mudar(texto.slice(0, inicio) + emoji + texto.slice(fimDaSelecao));
    el?.focus();
  };

  const alternar = (qual: Exclude<Aberto, null>) => setAberto((a) => (a === qual ? null : qual));
  const fechar = () => setAberto(null);
  // The open popover with the button that toggles it: a press on either is no press outside.
  const botaoDoAberto = aberto === "emojis" ? botaoEmojis : aberto === "figurinhas" ? botaoFigurinhas : botaoOpcoes;
  useCamada("menu", aberto !== null, fechar, [popover, botaoDoAberto]);

  return (
    <div className="compositor">
      <BarraDeContexto resposta={resposta} edicao={edicao} eu={eu} aoCancelar={cancelar} />
      {aberto === "emojis" && <PainelDeEmojis ref={popover} aoEscolher={inserirEmoji} aoFechar={fechar} />}
      {aberto === "figurinhas" && (
        <Protecao>
          <PainelDeFigurinhas ref={popover} aoEscolher={escolherFigurinha} aoFechar={fechar} />
        </Protecao>
      )}
      {aberto === "opcoes" && <MenuDeOpcoes ref={popover} aoEnviar={enviar} aoFechar={fechar} />}
      <div className={longo ? "compositor-linha vidro longo" : "compositor-linha vidro"}>
        {aoAnexar && !editando && (
          <button
            type="button"
            className="botao-icone"
            title="Mandar foto, vídeo ou documento"
            disabled={contando}
            onClick={aoAnexar}
          >
            <Icone nome="arquivo" />
          </button>
        )}
        <button
          ref={botaoEmojis}
          type="button"
          className={aberto === "emojis" ? "botao-icone ligado" : "botao-icone"}
          title="Emojis"
          aria-pressed={aberto === "emojis"}
          onClick={() => alternar("emojis")}
        >
          <Icone nome="emoji" />
        </button>
        {podeMandarFigurinhas(conversa) && !editando && (
          <button
            ref={botaoFigurinhas}
            type="button"
            className={aberto === "figurinhas" ? "botao-icone ligado" : "botao-icone"}
            title="Figurinhas"
            aria-pressed={aberto === "figurinhas"}
            disabled={contando}
            onClick={() => alternar("figurinhas")}
          >
            <Icone nome="figurinha" />
          </button>
        )}
        <textarea
          ref={caixa}
          className="compositor-caixa"
          rows={1}
          maxLength={LIMITE_DA_CAIXA}
          value={texto}
          placeholder={editando ? "Edite a mensagem" : "Escreva uma mensagem"}
          spellCheck
          data-teste="compositor"
          onChange={(evento) => mudar(evento.target.value)}
          onKeyDown={(evento) => {
            if (evento.key === "Enter" && !evento.shiftKey && !evento.nativeEvent.isComposing) {
              evento.preventDefault();
              enviar();
            } else if (evento.key === "Escape" && (resposta !== null || editando)) {
              evento.preventDefault();
              cancelar();
            }
          }}
        />
        {longo && <span className="compositor-contador">{constantes.mensagem - texto.length}</span>}
        {!editando && (
          <button
            ref={botaoOpcoes}
            type="button"
            className={aberto === "opcoes" ? "botao-icone ligado" : "botao-icone"}
            title="Opções de envio"
            disabled={vazio || longo || contando}
            onClick={() => alternar("opcoes")}
          >
            <Icone nome="relogio" />
          </button>
        )}
        {contando ? (
          <span className="compositor-contagem" title="Modo lento ligado neste grupo" data-teste="modo-lento">
            {contagem(restante)}
          </span>
        ) : (
          <button
            type="button"
            className={vazio || longo ? "compositor-enviar" : "compositor-enviar pronto"}
            title="Enviar (Enter). Clique com o botão direito para mais opções"
            disabled={vazio || longo}
            data-teste="enviar"
            onClick={() => enviar()}
            onContextMenu={(evento) => {
              if (editando || vazio) return;
              evento.preventDefault();
              setAberto("opcoes");
            }}
          >
            <Icone nome={editando ? "check" : "enviar"} />
          </button>
        )}
      </div>
    </div>
  );
}
