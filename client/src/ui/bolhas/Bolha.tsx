import { type KeyboardEvent, type MouseEvent, memo, useState } from "react";
import { reacoesRapidas } from "../../core/comum/estado";
import { escrito } from "../../registros/escrito";
import { corDoRemetente } from "../../texto/formatos";
import { resumoDaMensagem } from "../../texto/mensagens";
import { Icone } from "../comum/Icone";
import { Protecao } from "../comum/Protecao";
import { BlocoDaTraducao } from "../traducao/BlocoDaTraducao";
import { BotaoTraduzir } from "../traducao/BotaoTraduzir";
import { Anexos } from "./Anexos";
import { BarraDeAcoes } from "./BarraDeAcoes";
import { Botoes } from "./Botoes";
import { CartaoDeLink } from "./CartaoDeLink";
import { Citacao } from "./Citacao";
import { derivar, listaRapida, objeto, texto } from "./derivados";
import { Enquete } from "./Enquete";
import { Figurinha } from "./Figurinha";
import { LinhaDeSistema } from "./LinhaDeSistema";
import { EspacoDoTempo, LinhaDoTempo } from "./LinhaDoTempo";
import { Localizacao } from "./Localizacao";
import { Reacoes } from "./Reacoes";
import { rotuloDaMensagem } from "./rotulo";
import { TextoFormatado } from "./TextoFormatado";
import type { PropsDaBolha } from "./tipos";
import { UmaVez } from "./UmaVez";
import "./bolhas.css";

/** What the time line of the bubble draws, for the line itself and for the room texts keep for it. */
function tempoDa(p: PropsDaBolha, d: ReturnType<typeof derivar>) {
  return { mensagem: p.mensagem, meta: d.meta, apagada: d.apagada, canal: p.canal, status: p.status };
}

function Corpo({ p, d }: { p: PropsDaBolha; d: ReturnType<typeof derivar> }) {
  const m = p.mensagem;
  if (d.apagada) {
    return (
      <p className="corpo corpo-apagado">
        <Icone nome="alerta" tamanho={14} /> {d.minha ? "Você apagou esta mensagem" : "Esta mensagem foi apagada"}
      </p>
    );
  }
  if (m.unavailable === true) {
    return (
      <p className="corpo corpo-indisponivel">
        <Icone nome="celular" tamanho={14} /> Mensagem indisponível neste computador
      </p>
    );
  }
  if (m.type === "POLL") return <Enquete mensagem={m} eu={p.eu} />;
  if (m.type === "LOCATION") return <Localizacao mensagem={m} />;
  if (m.type === "CONTACT") return <p className="corpo">{resumoDaMensagem(m, p.eu)}</p>;
  if (d.corpo === null) return null;
  return (
    <p className="corpo selecionavel">
      <TextoFormatado texto={d.corpo} nomes={p.nomes} />
      <EspacoDoTempo {...tempoDa(p, d)} />
    </p>
  );
}

function Conteudo(p: PropsDaBolha) {
  // The action bar is built the first time the pointer comes over the bubble: a column of bubbles each holding a
  // hidden toolbar of icons would cost every drawn row its buttons.
  const [comBarra, setComBarra] = useState(false);
  // Opened from the keyboard, the bar is the message's menu: it holds the keyboard until an action or Escape.
  const [pelaTecla, setPelaTecla] = useState(false);
  const mostrarBarra = () => setComBarra(true);
  const m = p.mensagem;
  if (m.type === "SYSTEM") return <LinhaDeSistema mensagem={m} eu={p.eu} />;
  const d = derivar(m, p.eu);
  const falhou = m.localStatus === "FAILED";
  const link = objeto(d.meta.link);
  const linha = ["linha-msg", d.minha && "minha", p.inicio && "inicio", p.destaque && "destaque"];
  const bolha = [
    "bolha",
    d.apagada && "apagada",
    (d.soMidia || (d.anexos.length > 0 && d.forma !== "comum")) && "so-midia",
    d.soFigurinha && "so-figurinha",
    falhou && "falhou",
    p.destacada === true && "bolha-destacada",
    d.corpo !== null && !d.apagada && m.unavailable !== true && !link && d.meta.buttonReply == null && "com-texto",
  ];
  const rapidas = listaRapida(p.reacoes, reacoesRapidas);
  const modo = p.reacoes?.mode ?? "ALL";
  const comAcoes = !d.apagada && typeof m.id === "number";
  const sairDoTeclado = () => setPelaTecla(false);
  const abrirMenu = () => {
    setComBarra(true);
    setPelaTecla(true);
  };
  // Keys typed on the message itself, not on a control inside it. The desktop turns the menu key and Shift+F10 into
  // a context menu event on the focused element, which is the message itself only when the keyboard asked.
  const aoMenu = (evento: MouseEvent<HTMLElement>) => {
    if (evento.target !== evento.currentTarget || !comAcoes) return;
    evento.preventDefault();
    abrirMenu();
  };
  const aoTeclar = (evento: KeyboardEvent<HTMLElement>) => {
    if (evento.target !== evento.currentTarget) return;
    if ((evento.key === "ContextMenu" || (evento.key === "F10" && evento.shiftKey)) && comAcoes) {
      evento.preventDefault();
      abrirMenu();
    } else if (evento.key === "Enter") {
      const midia = evento.currentTarget.querySelector<HTMLButtonElement>("button.midia");
      if (midia !== null) {
        evento.preventDefault();
        midia.click();
      }
    }
  };
  const eDepois = (acao: () => void) => () => {
    setPelaTecla(false);
    acao();
  };
  return (
    // biome-ignore lint/a11y/useSemanticElements: a row of the column stays the div the column's readers look for
    <div
      role="article"
      aria-label={rotuloDaMensagem(m, p.eu, p.status, p.quem)}
      tabIndex={-1}
      onKeyDown={aoTeclar}
      onContextMenu={aoMenu}
      className={linha.filter(Boolean).join(" ")}
      data-mensagem={texto(m.key)}
      data-mensagem-id={typeof m.id === "number" ? m.id : undefined}
      data-status={p.status ?? texto(m.localStatus)}
    >
      {/* biome-ignore lint/a11y/noStaticElementInteractions: the pointer coming over only builds the action bar that hovering shows; the bubble does nothing itself */}
      <div className={bolha.filter(Boolean).join(" ")} onMouseEnter={mostrarBarra}>
        {p.emGrupo && !p.canal && !d.minha && p.inicio && (
          <span className="remetente" style={{ color: corDoRemetente(texto(m.senderId)) }}>
            {texto(m.senderName) || "Alguém"}
          </span>
        )}
        {m.forwardedFromMessageId != null &&
          m.forwardedFromMessageId !== "" &&
          !d.apagada &&
          !d.meta.forwardedHidden && (
            <span className="encaminhada">
              <Icone nome="responder" tamanho={12} /> Encaminhada
            </span>
          )}
        {!d.apagada && <Citacao mensagem={m} meta={d.meta} eu={p.eu} minha={d.minha} aoPular={p.aoPular} />}
        {d.soFigurinha && <Figurinha mensagem={m} />}
        {d.umaVez && <UmaVez mensagem={m} eu={p.eu} minha={d.minha} />}
        {d.anexos.length > 0 && (
          <Anexos mensagem={m} anexos={d.anexos} forma={d.forma} midia={p.midia} aoAbrirMidia={p.aoAbrirMidia} />
        )}
        <Corpo p={p} d={d} />
        {d.meta.buttonReply != null && (
          <span className="resposta-botao">
            <Icone nome="responder" tamanho={12} /> Resposta pelo botão
          </span>
        )}
        {link && d.corpo !== null && <CartaoDeLink link={link} />}
        {!d.apagada && <BlocoDaTraducao mensagem={m} espaco={<EspacoDoTempo {...tempoDa(p, d)} />} />}
        <LinhaDoTempo {...tempoDa(p, d)} />
        {comAcoes && comBarra && (
          <BarraDeAcoes
            minha={d.minha}
            rapidas={modo === "NONE" ? [] : rapidas}
            todas={modo === "ALL"}
            podeCopiar={d.corpo !== null}
            podeEditar={p.podeEditar}
            paraTodos={p.podeApagarParaTodos}
            traduzir={<BotaoTraduzir mensagem={m} />}
            pelaTecla={pelaTecla}
            aoSairDoTeclado={sairDoTeclado}
            aoReagir={(e) => {
              setPelaTecla(false);
              p.aoReagir(m, e);
            }}
            aoResponder={eDepois(() => p.aoAgir("responder", m))}
            aoCopiar={eDepois(() => p.aoAgir("copiar", m))}
            aoEditar={eDepois(() => p.aoAgir("editar", m))}
            aoApagar={eDepois(() => p.aoAgir(p.podeApagarParaTodos ? "apagarParaTodos" : "apagarParaMim", m))}
          />
        )}
      </div>
      {!d.apagada && <Botoes mensagem={m} meta={d.meta} minha={d.minha} aoBotao={p.aoBotao} />}
      {falhou && (
        <div className="falha">
          <span>Não foi enviada.</span>
          <button type="button" onClick={() => p.aoAgir("tentar", m)}>
            Tentar de novo
          </button>
          <button type="button" onClick={() => p.aoAgir("descartar", m)}>
            Descartar
          </button>
        </div>
      )}
      {!d.apagada && <Reacoes mensagem={m} eu={p.eu} aoReagir={p.aoReagir} />}
    </div>
  );
}

// The store answers fresh objects on every read: a bubble redraws only when something it shows differs.
function mesmoValor(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return escrito(a) === escrito(b);
}

function mesmasProps(a: PropsDaBolha, b: PropsDaBolha): boolean {
  const chaves = Object.keys(a) as (keyof PropsDaBolha)[];
  return chaves.length === Object.keys(b).length && chaves.every((k) => mesmoValor(a[k], b[k]));
}

/** One message row; a message that cannot be drawn shows as an unsupported line and never blanks the column. */
export const Bolha = memo(function Bolha(p: PropsDaBolha) {
  const chave = texto(p.mensagem.key);
  return (
    <Protecao
      reserva={
        // biome-ignore lint/a11y/useSemanticElements: a row of the column stays the div the column's readers look for
        <div
          role="article"
          className="linha-msg"
          aria-label="Mensagem não suportada"
          tabIndex={-1}
          data-mensagem={chave}
        >
          <div className="bolha apagada">Mensagem não suportada</div>
        </div>
      }
    >
      <Conteudo {...p} />
    </Protecao>
  );
}, mesmasProps);
