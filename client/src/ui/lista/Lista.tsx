import {
  type KeyboardEvent,
  type MouseEvent,
  type RefObject,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { estadoCliente, useEstado } from "../../core/comum/estado";
import { abrirNaMensagem } from "../../core/leitura/alvoDaConversa";
import type { Mensagem } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { useCamada } from "../comum/camadas";
import { Abas } from "./Abas";
import { BannerDoHistorico, EntradaArquivadas, ListaVazia } from "./Avisos";
import { Busca } from "./Busca";
import { Cabecalho } from "./Cabecalho";
import { passoDoCursor, teclaDeMenu } from "./cursor";
import { abaDaPasta, linhasVisiveis } from "./filtros";
import { idDaLinha, Linha } from "./Linha";
import { MensagensAchadas } from "./MensagensAchadas";
import { MenuDaLinha } from "./MenuDaLinha";
import { useAchados } from "./useAchados";
import { ALTURA_DA_LINHA, useJanela } from "./useJanela";
import { useEmpresas, usePastas } from "./usePastas";
import "./lista.css";

export const ALTURA_DA_ENTRADA = 60;

export interface PropsDaLista {
  conversas: readonly Conversa[];
  /** False until the first read of the store answered, so an account is not called empty before it is read. */
  carregada: boolean;
  arquivadas: boolean;
  aoAlternarArquivadas: () => void;
  aoNovaConversa?: () => void;
  campoDeBusca: RefObject<HTMLInputElement | null>;
}

const abrir = (id: string) => estadoCliente.set({ aberta: id });
const abrirAchado = (m: Mensagem) => {
  if (typeof m.conversationId === "string" && typeof m.id === "number") abrirNaMensagem(m.conversationId, m.id);
};
// More hits are asked for when the reader comes this close to the end of the list.
const PERTO_DO_FIM = 400;

/** The results the arrows walk: the conversation rows drawn and the message hits, in the order shown. */
// The message hits below the rows, one tab stop each; the rows themselves are one stop, the list box.
const achadosEm = (el: HTMLElement | null) => [...(el?.querySelectorAll<HTMLElement>(".achados button.linha") ?? [])];

export function Lista({
  conversas,
  carregada,
  arquivadas,
  aoAlternarArquivadas,
  aoNovaConversa,
  campoDeBusca,
}: PropsDaLista) {
  const eu = useEstado((e) => e.eu?.id ?? "");
  const [aba, setAba] = useState("tudo");
  const [busca, setBusca] = useState("");
  const pastas = usePastas();
  const empresas = useEmpresas(pastas);

  useEffect(() => {
    if (aba.startsWith("pasta:") && !pastas.some((p) => abaDaPasta(p) === aba)) setAba("tudo");
  }, [aba, pastas]);

  const linhas = useMemo(
    () => linhasVisiveis(conversas, { arquivadas, aba, busca, pastas, empresas }),
    [conversas, arquivadas, aba, busca, pastas, empresas],
  );
  // A typed search is the lowest layer over the conversation: Escape empties it before it closes anything else.
  useCamada("busca", busca !== "", () => setBusca(""), [campoDeBusca]);
  const primeira = busca.trim() === "" ? undefined : linhas[0];
  const abrirPrimeira = primeira ? () => abrir(primeira.id) : undefined;
  const arquivadasTotal = useMemo(() => conversas.filter((c) => c.isArchived).length, [conversas]);
  const comEntrada = !arquivadas && busca === "" && aba === "tudo" && arquivadasTotal > 0;
  const entrar = useCallback(() => aoAlternarArquivadas(), [aoAlternarArquivadas]);

  const antes = comEntrada ? ALTURA_DA_ENTRADA : 0;
  const { primeiro, inicio, fim, rolagem, aoRolar: medir, mostrar } = useJanela(linhas.length, antes);
  const achados = useAchados(busca);
  const comAchados = achados.ativos;
  // The words "nothing found" would contradict the message hits under them.
  const temAchados = comAchados && (achados.estado.hits.length > 0 || achados.estado.buscando);
  const rolante = useRef<HTMLDivElement | null>(null);
  const refDaRolagem = useCallback(
    (el: HTMLDivElement | null) => {
      rolante.current = el;
      rolagem(el);
    },
    [rolagem],
  );
  const maisAchados = achados.mais;
  const aoRolar = useCallback(() => {
    medir();
    const el = rolante.current;
    if (comAchados && el && el.scrollHeight - el.scrollTop - el.clientHeight < PERTO_DO_FIM) maisAchados();
  }, [medir, comAchados, maisAchados]);
  // ↓ from the field goes to the rows, or to the hits when no conversation matches; ↑ and ↓ walk the hits, and ↑
  // from the first goes back to the rows, or to the field.
  const caixaDasLinhas = () => rolante.current?.querySelector<HTMLElement>(".lista-linhas") ?? null;
  const entrarNosResultados = () => {
    const caixa = caixaDasLinhas();
    if (caixa) {
      setCursor(linhas[0]?.id ?? null);
      caixa.focus();
    } else achadosEm(rolante.current)[0]?.focus();
  };
  useEffect(() => {
    const el = rolante.current;
    if (!el) return;
    const aoTeclar = (evento: globalThis.KeyboardEvent) => {
      if (evento.key !== "ArrowDown" && evento.key !== "ArrowUp") return;
      if (evento.altKey || evento.ctrlKey || evento.metaKey) return;
      const todos = achadosEm(el);
      const i = todos.indexOf(document.activeElement as HTMLElement);
      if (i < 0) return;
      evento.preventDefault();
      const antesDosAchados = el.querySelector<HTMLElement>(".lista-linhas") ?? campoDeBusca.current;
      const proximo = evento.key === "ArrowDown" ? todos[i + 1] : i === 0 ? antesDosAchados : todos[i - 1];
      proximo?.focus();
    };
    el.addEventListener("keydown", aoTeclar);
    return () => el.removeEventListener("keydown", aoTeclar);
  }, [campoDeBusca]);

  // A conversation opened from elsewhere (Alt+↓, a new conversation) brings its row into view; the list moving on
  // its own later (new messages reorder it) leaves the scroll to the reader.
  const aberta = useEstado((e) => e.aberta);
  const linhasAgora = useRef(linhas);
  linhasAgora.current = linhas;
  useEffect(() => {
    const i = aberta === null ? -1 : linhasAgora.current.findIndex((c) => c.id === aberta);
    if (i >= 0) mostrar(i);
  }, [aberta, mostrar]);

  // The cursor follows its conversation when the rows reorder; without one it starts at the open conversation.
  const [cursor, setCursor] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ conversa: Conversa; sob: DOMRect } | null>(null);
  const porId = (id: string | null) => (id === null ? -1 : linhas.findIndex((c) => c.id === id));
  const indice = Math.max(0, porId(cursor) >= 0 ? porId(cursor) : porId(aberta));
  const comCursor = linhas.length > 0 && indice >= inicio && indice < fim;

  const abrirMenu = (caixa: HTMLElement) => {
    const atual = linhas[indice];
    if (!atual) return;
    mostrar(indice);
    const linha = document.getElementById(idDaLinha(atual.id));
    setMenu({ conversa: atual, sob: (linha ?? caixa).getBoundingClientRect() });
  };
  // The desktop turns the menu key and Shift+F10 into a context menu event on the list itself.
  const aoMenu = (evento: MouseEvent<HTMLDivElement>) => {
    if (evento.target !== evento.currentTarget) return;
    evento.preventDefault();
    abrirMenu(evento.currentTarget);
  };
  const aoTeclar = (evento: KeyboardEvent<HTMLDivElement>) => {
    // Alt with the arrows moves the open conversation, the frame's job.
    if (evento.altKey || evento.ctrlKey || evento.metaKey) return;
    const atual = linhas[indice];
    const passo = passoDoCursor(evento.key, indice, linhas.length);
    const [primeiroAchado] = achadosEm(rolante.current);
    if (evento.key === "ArrowDown" && indice === linhas.length - 1 && primeiroAchado) {
      evento.preventDefault();
      primeiroAchado.focus();
    } else if (evento.key === "ArrowUp" && indice === 0 && busca.trim() !== "") {
      evento.preventDefault();
      campoDeBusca.current?.focus();
    } else if (passo !== null) {
      evento.preventDefault();
      setCursor(linhas[passo]?.id ?? null);
      mostrar(passo);
    } else if ((evento.key === "Enter" || evento.key === " ") && atual) {
      evento.preventDefault();
      abrir(atual.id);
    } else if (teclaDeMenu(evento)) {
      evento.preventDefault();
      abrirMenu(evento.currentTarget);
    }
  };

  return (
    <section className="lista vidro">
      <Cabecalho arquivadas={arquivadas} aoAlternarArquivadas={aoAlternarArquivadas} aoNovaConversa={aoNovaConversa} />
      <Busca
        texto={busca}
        aoMudar={setBusca}
        aoConfirmar={abrirPrimeira}
        aoDescer={busca.trim() === "" ? undefined : entrarNosResultados}
        campo={campoDeBusca}
      />
      {!arquivadas && <Abas selecionada={aba} pastas={pastas} aoSelecionar={setAba} />}
      <BannerDoHistorico />
      <div className="lista-rolagem" ref={refDaRolagem} onScroll={aoRolar}>
        {comEntrada && <EntradaArquivadas total={arquivadasTotal} aoEntrar={entrar} />}
        {linhas.length === 0 ? (
          carregada &&
          !temAchados && (
            <ListaVazia busca={busca} semConversas={conversas.length === 0} aoNovaConversa={aoNovaConversa} />
          )
        ) : (
          <div
            className="lista-linhas"
            role="listbox"
            aria-label="Conversas"
            tabIndex={0}
            aria-activedescendant={comCursor ? idDaLinha(linhas[indice]?.id ?? "") : undefined}
            onKeyDown={aoTeclar}
            onContextMenu={aoMenu}
            style={{ height: linhas.length * ALTURA_DA_LINHA }}
            data-teste="lista-de-conversas"
          >
            <div role="presentation" style={{ transform: `translateY(${inicio * ALTURA_DA_LINHA}px)` }}>
              {linhas.slice(inicio, fim).map((c, i) => (
                <Linha
                  key={c.id}
                  conversa={c}
                  eu={eu}
                  ordem={Math.max(0, inicio + i - primeiro)}
                  cursor={comCursor && inicio + i === indice}
                  aoAbrir={abrir}
                />
              ))}
            </div>
          </div>
        )}
        {comAchados && <MensagensAchadas busca={achados.estado} conversas={conversas} eu={eu} aoAbrir={abrirAchado} />}
      </div>
      {menu && <MenuDaLinha conversa={menu.conversa} sob={menu.sob} aoAbrir={abrir} aoFechar={() => setMenu(null)} />}
    </section>
  );
}
