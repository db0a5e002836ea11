// The column's scrolling and the window of rows it draws: stay at the bottom while the reader is there, keep the
// message under the reader's eyes whatever is drawn or let go above it, draw more rows at either edge as the reader
// nears it, and ask for older pages once the first loaded row is drawn and reached.
import { startTransition, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Mensagem } from "../../registros";
import { rolagem } from "../comum/movimento";
import type { Item } from "./itens";
import { aparar, descer, emVoltaDe, type Janela, limitesDa, NO_FIM, PREENCHIDOS, subir } from "./janela";

const PERTO_DO_FIM = 80;
const PERTO_DO_TOPO = 140;

export interface Rolagem {
  ref: React.RefObject<HTMLDivElement | null>;
  /** The rows drawn now. */
  desenhados: readonly Item[];
  /** The first loaded row is drawn. */
  desdeOInicio: boolean;
  /** The last loaded row is drawn. */
  ateOFim: boolean;
  noFim: boolean;
  aoRolar: () => void;
  seguirOFim: () => void;
  descer: () => void;
  /** Brings the loaded message `id` to the middle of the view; false when it is not loaded. */
  mostrar: (id: number, suave: boolean) => boolean;
}

/** A drawn message row and where it stood from the top of the view. */
interface Ancora {
  chave: string;
  desvio: number;
}

const linhasDesenhadas = (el: HTMLElement) => el.querySelectorAll<HTMLElement>("[data-mensagem]");

/** The first message row whose bottom is inside the view. */
function ancorar(el: HTMLElement): Ancora | null {
  const topo = el.getBoundingClientRect().top;
  for (const linha of linhasDesenhadas(el)) {
    const caixa = linha.getBoundingClientRect();
    const chave = linha.dataset.mensagem ?? "";
    if (chave !== "" && caixa.bottom > topo) return { chave, desvio: caixa.top - topo };
  }
  return null;
}

function linhaDe(el: HTMLElement, chave: string): HTMLElement | null {
  for (const linha of linhasDesenhadas(el)) if (linha.dataset.mensagem === chave) return linha;
  return null;
}

/** Scrolls so the anchor row stands where it stood. */
function restaurar(el: HTMLElement, ancora: Ancora | null) {
  const linha = ancora === null ? null : linhaDe(el, ancora.chave);
  if (linha === null || ancora === null) return;
  const desvio = linha.getBoundingClientRect().top - el.getBoundingClientRect().top;
  if (desvio !== ancora.desvio) el.scrollTop += desvio - ancora.desvio;
}

/** The window of loaded messages as the column pages it: back, and forward while it is detached from the newest. */
export interface Paginas {
  carregarAntigas: () => void;
  carregarNovas: () => void;
  voltarAoVivo: () => void;
  /** The loaded messages reach the newest. */
  aoVivo: boolean;
}

export function useRolagem(
  itens: readonly Item[],
  lista: readonly Mensagem[],
  eu: string,
  { carregarAntigas, carregarNovas, voltarAoVivo, aoVivo }: Paginas,
): Rolagem {
  const ref = useRef<HTMLDivElement | null>(null);
  const [janela, setJanela] = useState<Janela>(NO_FIM);
  const limites = limitesDa(itens, janela);
  const { inicio, fim } = limites;
  const desenhados = useMemo(() => itens.slice(inicio, fim), [itens, inicio, fim]);
  const ateOFim = fim >= itens.length;
  const atual = useRef({ itens, janela, limites, ateOFim, aoVivo });
  atual.current = { itens, janela, limites, ateOFim, aoVivo };
  const ancora = useRef<Ancora | null>(null);
  const seguir = useRef(true);
  // The message to bring to the middle once the window holds it.
  const mostrarDepois = useRef<number | null>(null);
  const ultima = useRef<unknown>(undefined);
  const [noFim, setNoFim] = useState(true);

  // Detached from the newest, the bottom is the newest page, read again.
  const irAoFim = useCallback(() => {
    seguir.current = true;
    if (!atual.current.aoVivo) voltarAoVivo();
    if (!atual.current.ateOFim || atual.current.janela.base !== null) setJanela(NO_FIM);
  }, [voltarAoVivo]);

  useLayoutEffect(() => {
    // Runs after every change of the drawn rows, which move what is under the reader.
    void desenhados;
    const el = ref.current;
    // A new message of the user's own at the end brings the column down to it, wherever the reader was.
    const fimDaLista = lista[lista.length - 1];
    const propria =
      fimDaLista !== undefined &&
      ultima.current !== undefined &&
      fimDaLista.key !== ultima.current &&
      fimDaLista.senderId === eu;
    ultima.current = fimDaLista?.key ?? null;
    if (propria) irAoFim();
    // A window detached from the newest has no bottom to follow: what is below it is not loaded yet.
    if (!atual.current.aoVivo) seguir.current = false;
    if (!el) return;
    const alvo =
      mostrarDepois.current === null ? null : el.querySelector(`[data-mensagem-id="${mostrarDepois.current}"]`);
    if (alvo !== null) {
      mostrarDepois.current = null;
      seguir.current = false;
      alvo.scrollIntoView({ block: "center" });
    } else if (seguir.current) {
      el.scrollTop = el.scrollHeight;
    } else {
      restaurar(el, ancora.current);
    }
    ancora.current = ancorar(el);
    // A column that does not fill the view gets no scroll events to ask for older pages with: ask until it does.
    if (el.clientHeight > 0 && el.scrollHeight <= el.clientHeight && atual.current.limites.inicio === 0)
      carregarAntigas();
    // Still near an edge after an older page landed or rows were drawn or let go: the next step, in a task of its
    // own. A reader resting at an edge gets no more scroll events to ask for it.
    if (!seguir.current) {
      const { itens: todos, limites: onde } = atual.current;
      const noTopo = el.scrollTop < PERTO_DO_TOPO;
      const passo = noTopo
        ? subir(todos, onde)
        : el.scrollHeight - el.scrollTop - el.clientHeight < PERTO_DO_FIM
          ? descer(todos, onde)
          : null;
      if (passo !== null) startTransition(() => setJanela(passo));
      else if (!noTopo && !atual.current.aoVivo && el.scrollHeight - el.scrollTop - el.clientHeight < PERTO_DO_FIM)
        carregarNovas();
      // Resting at the very top with the first loaded row drawn, where no scroll event comes: the older page, as a
      // scroll there would have asked for it.
      else if (el.scrollTop < 1) carregarAntigas();
    }
  }, [desenhados, lista, eu, irAoFim, carregarAntigas, carregarNovas]);

  // The window fills up to about a page without the reader, one interruptible step at a time, and lets go of the
  // oldest drawn rows when messages keep arriving at the end while the reader follows it.
  useLayoutEffect(() => {
    void desenhados;
    const { itens: todos, janela: agora, limites: onde } = atual.current;
    const aparada = seguir.current ? aparar(todos, agora, onde) : null;
    if (aparada !== null) {
      setJanela(aparada);
      return;
    }
    if (onde.fim - onde.inicio >= PREENCHIDOS) return;
    const acima = subir(todos, onde);
    if (acima !== null) startTransition(() => setJanela(acima));
  }, [desenhados]);

  // Pictures and late content change the column's height after it was drawn, and the composer growing (a reply bar,
  // another line) or the window changing its size change the view's: the reader stays where they were, at the
  // bottom when they were there.
  useLayoutEffect(() => {
    const vista = ref.current;
    const conteudo = vista?.firstElementChild;
    if (!vista || !conteudo || typeof ResizeObserver === "undefined") return;
    const observador = new ResizeObserver(() => {
      const el = ref.current;
      if (!el) return;
      if (seguir.current) el.scrollTop = el.scrollHeight;
      else restaurar(el, ancora.current);
    });
    observador.observe(conteudo);
    observador.observe(vista);
    return () => observador.disconnect();
  }, []);

  const aoRolar = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const { itens: todos, limites: onde, ateOFim: noUltimo, aoVivo: vivo } = atual.current;
    const pertoDaBase = el.scrollHeight - el.scrollTop - el.clientHeight < PERTO_DO_FIM;
    seguir.current = pertoDaBase && noUltimo && vivo;
    setNoFim(seguir.current);
    ancora.current = ancorar(el);
    if (el.scrollTop < PERTO_DO_TOPO) {
      const acima = subir(todos, onde);
      if (acima !== null) setJanela(acima);
      else carregarAntigas();
    } else if (pertoDaBase && !noUltimo) {
      const abaixo = descer(todos, onde);
      if (abaixo !== null) setJanela(abaixo);
    } else if (pertoDaBase && !vivo) carregarNovas();
  }, [carregarAntigas, carregarNovas]);

  const rolarAoFim = useCallback(() => {
    const el = ref.current;
    const desenhadoAteOFim = atual.current.ateOFim && atual.current.aoVivo;
    irAoFim();
    if (desenhadoAteOFim) el?.scrollTo({ top: el.scrollHeight, behavior: rolagem() });
  }, [irAoFim]);

  const mostrar = useCallback((id: number, suave: boolean) => {
    const { itens: todos, limites: onde } = atual.current;
    const i = todos.findIndex((item) => item.tipo === "mensagem" && item.mensagem.id === id);
    if (i < 0) return false;
    seguir.current = false;
    if (i >= onde.inicio && i < onde.fim) {
      ref.current
        ?.querySelector(`[data-mensagem-id="${id}"]`)
        ?.scrollIntoView({ behavior: suave ? rolagem() : "auto", block: "center" });
    } else {
      mostrarDepois.current = id;
      setJanela(emVoltaDe(todos, i));
    }
    return true;
  }, []);

  return {
    ref,
    desenhados,
    desdeOInicio: inicio === 0,
    ateOFim,
    noFim,
    aoRolar,
    seguirOFim: irAoFim,
    descer: rolarAoFim,
    mostrar,
  };
}
