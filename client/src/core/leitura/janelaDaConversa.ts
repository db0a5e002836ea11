// The open conversation's window of messages: the newest server messages (a page more each time the reader pages
// back) and the unsent ones, read from the store when it opens and kept up to date from then on. Opened on one
// message (a search hit), it holds the messages around it instead, detached from the newest: it then pages forward
// too, and the page that reaches the newest makes it the live window again. While detached it holds the newest
// `limite` messages up to its last one, so a live message, newer than that, waits in the store until paging
// forward reaches it, and an edit or a deletion inside it shows at once. A write that hands
// over what it left is applied in place; a change that came without its records, or one the window cannot place,
// reads the window again. The media cache is asked only about attachments the window has not asked about yet.
import { mensagens, mensagensAoRedor } from "../../host/comandos";
import { type ArquivoLocal, escrito, type Mensagem } from "../../registros";
import { type Alteracao, mensagensMudadasDesde } from "../comum/diario";
import { constantes, estadoCliente } from "../comum/estado";
import { criarLoja, type Loja } from "../comum/loja";
import { aoConhecerMidia, buscarMidiaFaltando, lerMidiaLocal, pedidoDoAnexo } from "../midia/recebidas";
import { buscarPagina } from "./conversaAberta";

// The store answers at most this many server messages per call; a longer window is read in steps back.
const MAXIMO_POR_LEITURA = 500;

export interface Janela {
  /** Oldest first: server messages by id, then the unsent ones. */
  lista: readonly Mensagem[];
  /** The server has nothing older. */
  inicio: boolean;
  carregando: boolean;
  /** Local media answers per attachment id. */
  midia: Readonly<Record<string, ArquivoLocal>>;
  /** The window reaches the newest message: new messages join it as they come. */
  aoVivo: boolean;
  /** The message the window moved to last, to bring into view; `vez` moves on every move. */
  alvo: { id: number; vez: number } | null;
}

export const JANELA_VAZIA: Janela = Object.freeze({
  lista: [],
  inicio: false,
  carregando: false,
  midia: {},
  aoVivo: true,
  alvo: null,
});

export interface JanelaDaConversa {
  loja: Loja<Janela>;
  /** Reads the page before the oldest loaded message: from the store, from the server when the store runs out. */
  carregarAntigas(): void;
  /** Detached: reads the page after the newest loaded message; the last one makes the window live again. */
  carregarNovas(): void;
  /** Moves the window around that server message; answers false when the store does not hold it. */
  irPara(id: number): Promise<boolean>;
  /** Detached: reads the newest messages again and follows them. */
  voltarAoVivo(): void;
  /** Stops following the store; an answer still on its way is dropped. */
  fechar(): void;
}

const doServidor = (m: Mensagem): boolean => typeof m.id === "number";
const comId = (lista: readonly Mensagem[]) => lista.filter(doServidor);
const primeiroId = (lista: readonly Mensagem[]): number | undefined => {
  const m = lista.find(doServidor);
  return m === undefined ? undefined : (m.id as number);
};

/** The store's message order: server messages by id, then the unsent ones by creation time, then key. */
export function vemAntes(a: Mensagem, b: Mensagem): boolean {
  const [ia, ib] = [typeof a.id === "number" ? a.id : null, typeof b.id === "number" ? b.id : null];
  if (ia !== null || ib !== null) return ib === null ? ia !== null : ia !== null && ia < ib;
  const [ca, cb] = [a.createdAt ?? "", b.createdAt ?? ""];
  if (ca !== cb) return ca < cb;
  return (a.key ?? "") < (b.key ?? "");
}

/**
 * The newest `limite` server messages (plus the unsent ones), oldest first, or, with `ate`, the newest `limite` up
 * to that id (and no unsent ones); each step read goes through `lote`.
 */
export async function lerJanela(
  conversa: string,
  limite: number,
  lote: (lidos: Mensagem[]) => Mensagem[] = (lidos) => lidos,
  ate: number | null = null,
): Promise<Mensagem[]> {
  let pedido = Math.min(limite, MAXIMO_POR_LEITURA);
  let lista = lote(await mensagens(conversa, ate === null ? null : ate + 1, pedido));
  let lidos = comId(lista).length;
  let faltam = limite - lidos;
  while (faltam > 0 && lidos === pedido) {
    const menor = primeiroId(lista);
    if (menor === undefined) break;
    pedido = Math.min(faltam, MAXIMO_POR_LEITURA);
    const antes = lote(await mensagens(conversa, menor, pedido));
    lidos = antes.length;
    faltam -= lidos;
    lista = [...antes, ...lista];
  }
  return lista;
}

/**
 * Swaps each record of a new read for the previous read's record of the same key when the two are equal, so the
 * bubbles of unchanged messages keep their props and are not drawn again. Applied to each step of a read, so a long
 * window is compared in pieces between the host's answers.
 */
export function mantenedor(anterior: readonly Mensagem[]): (lote: Mensagem[]) => Mensagem[] {
  const porChave = new Map<string, Mensagem>();
  for (const m of anterior) if (typeof m.key === "string") porChave.set(m.key, m);
  return (lote) =>
    lote.map((m) => {
      const antes = typeof m.key === "string" ? porChave.get(m.key) : undefined;
      return antes !== undefined && escrito(antes) === escrito(m) ? antes : m;
    });
}

/**
 * The window after the changes, as a read of the store would now answer it, or null when a change cannot be placed
 * without reading: a record without a key, or a server message gone from a full window (an older one the window
 * does not hold would take its place). `limite` is how many server messages the window holds at most; `ate`, for a
 * detached window, the newest id it holds: newer messages and the unsent ones stay out.
 */
export function aplicarAlteracoes(
  lista: readonly Mensagem[],
  limite: number,
  alteracoes: readonly Alteracao[],
  ate: number | null = null,
): Mensagem[] | null {
  const nova = [...lista];
  let servidor = comId(nova).length;
  // Takes a row out; answers false when a server message left a full window, whose place an older message the
  // window does not hold would take.
  const tirar = (i: number): boolean => {
    const [tirada] = nova.splice(i, 1);
    if (tirada === undefined || !doServidor(tirada)) return true;
    servidor -= 1;
    return servidor + 1 < limite;
  };
  for (const { gravados, removidas } of alteracoes) {
    for (const chave of removidas) {
      const i = nova.findIndex((m) => m.key === chave);
      if (i >= 0 && !tirar(i)) return null;
    }
    for (const registro of gravados) {
      if (typeof registro.key !== "string" || registro.key === "") return null;
      const id = typeof registro.id === "number" ? registro.id : null;
      if (ate !== null && (id === null || id > ate)) continue;
      const i = nova.findIndex((m) => m.key === registro.key || (id !== null && m.id === id));
      const antes = i >= 0 ? nova[i] : undefined;
      if (antes !== undefined && escrito(antes) === escrito(registro)) continue;
      // A record that replaces a row leaves the window only when it is hidden now.
      if (i >= 0 && !tirar(i) && registro.hidden === true) return null;
      if (registro.hidden === true) continue;
      const menor = primeiroId(nova);
      if (id !== null && servidor >= limite && menor !== undefined && id < menor) continue;
      let j = nova.length;
      while (j > 0 && vemAntes(registro, nova[j - 1] as Mensagem)) j--;
      nova.splice(j, 0, registro);
      if (id !== null) servidor += 1;
      // The oldest server message leaves a window that grew past its size, as it would from a read.
      while (servidor > limite) {
        const k = nova.findIndex(doServidor);
        nova.splice(k, 1);
        servidor -= 1;
      }
    }
  }
  return nova;
}

/** The cache's ids of a message's attachments; none for a deleted message, which shows no media. */
function idsDosAnexos(m: Mensagem): string[] {
  if (m.deletedAt || !Array.isArray(m.attachments)) return [];
  return m.attachments.flatMap((a) => pedidoDoAnexo(a)?.id ?? []);
}

const mesmaLista = (a: readonly Mensagem[], b: readonly Mensagem[]): boolean =>
  a.length === b.length && a.every((m, i) => m === b[i]);

export function abrirJanela(conversa: string, alvo: number | null = null): JanelaDaConversa {
  const loja = criarLoja<Janela>(JANELA_VAZIA);
  // How many server messages the window holds: it grows by a page each time the reader pages either way.
  let limite: number = constantes.pagina;
  // Detached: the newest server id the window holds; null while it follows the newest.
  let ate: number | null = null;
  // Moves whenever the window moves elsewhere (to a message, back to the newest): a read begun before is dropped.
  let geracao = 0;
  // The message version the window shows; -1 before the first read.
  let lida = -1;
  // Reads in flight; changes wait for them, since each read may or may not have seen them.
  let lendo = 0;
  let esperando = false;
  let fechada = false;
  let primeira = alvo === null;
  let pedindoNovas = false;
  const perguntadas = new Set<string>();

  const versaoAtual = (): number => {
    const versoes = estadoCliente.get().versaoMensagens;
    return Object.hasOwn(versoes, conversa) ? (versoes[conversa] ?? 0) : 0;
  };

  // After a read every attachment is asked about again (a download may have landed since); after a change only the
  // attachments the window has not asked about. What is still missing then is fetched with fresh addresses.
  function pedirMidia(lista: readonly Mensagem[], todas: boolean): void {
    const novas = todas ? lista : lista.filter((m) => idsDosAnexos(m).some((id) => !perguntadas.has(id)));
    const ids = novas.flatMap(idsDosAnexos);
    if (ids.length === 0) return;
    for (const id of ids) perguntadas.add(id);
    void lerMidiaLocal(novas).then((respostas) => {
      if (fechada) return;
      loja.set((j) => ({ midia: { ...j.midia, ...respostas } }));
      if (ids.some((id) => (respostas[id]?.arquivo ?? null) === null)) void buscarMidiaFaltando(conversa, novas);
    });
  }

  // Downloads that land while the window is open show without a read.
  const pararDeConhecer = aoConhecerMidia((entradas) => {
    const daJanela = Object.entries(entradas).filter(([id]) => perguntadas.has(id));
    if (daJanela.length > 0 && !fechada) loja.set((j) => ({ midia: { ...j.midia, ...Object.fromEntries(daJanela) } }));
  });

  function mostrar(lista: readonly Mensagem[]): void {
    loja.set((j) => (mesmaLista(j.lista, lista) ? {} : { lista }));
  }

  async function reler(): Promise<void> {
    lendo += 1;
    esperando = false;
    const versao = versaoAtual();
    const [pedido, meuAte, minha] = [limite, ate, geracao];
    try {
      const lista = await lerJanela(conversa, pedido, mantenedor(loja.get().lista), meuAte);
      // The window moved while this was read; or the reader paged, and the window is longer now.
      if (minha !== geracao) {
        // What moved it reads on its own.
      } else if (pedido !== limite || meuAte !== ate) esperando = true;
      else if (!fechada) {
        lida = versao;
        mostrar(lista);
        pedirMidia(lista, true);
        if (primeira) {
          primeira = false;
          // The first read holds the newest stored rows: without one from the server, the server's newest page.
          if (comId(lista).length === 0) {
            buscarPagina(conversa).then(
              (mais) => {
                if (!mais && !fechada) loja.set({ inicio: true });
              },
              () => "the column stays empty until the connection brings messages",
            );
          }
        }
      }
    } catch {
      // A failed read leaves the column as it was; the next change tries again.
    }
    terminarLeitura();
  }

  function terminarLeitura(): void {
    lendo -= 1;
    if (lendo === 0 && esperando && !fechada) acompanhar();
  }

  function acompanhar(): void {
    if (fechada) return;
    if (lendo > 0) {
      esperando = true;
      return;
    }
    const atual = versaoAtual();
    if (lida >= 0 && atual === lida) return;
    const alteracoes = lida < 0 ? null : mensagensMudadasDesde(conversa, lida, atual);
    const nova = alteracoes === null ? null : aplicarAlteracoes(loja.get().lista, limite, alteracoes, ate);
    if (nova === null) {
      void reler();
      return;
    }
    lida = atual;
    mostrar(nova);
    pedirMidia(nova, false);
  }

  const pararDeOuvir = estadoCliente.subscribe(
    (e) => (Object.hasOwn(e.versaoMensagens, conversa) ? e.versaoMensagens[conversa] : 0),
    acompanhar,
  );
  if (alvo === null) acompanhar();
  else void irPara(alvo);

  // Around the message, a page each way. Fewer than a page after it: the window reaches the newest and is live.
  async function irPara(id: number): Promise<boolean> {
    geracao += 1;
    const minha = geracao;
    lendo += 1;
    esperando = false;
    const versao = versaoAtual();
    let achou = false;
    try {
      const servidor = comId(await mensagensAoRedor(conversa, id, constantes.pagina));
      const i = servidor.findIndex((m) => m.id === id);
      if (minha === geracao && !fechada && i >= 0) {
        achou = true;
        const depois = servidor.length - 1 - i;
        limite = Math.max(servidor.length, constantes.pagina);
        ate = depois < constantes.pagina ? null : (servidor[servidor.length - 1]?.id as number);
        // The live window holds the unsent rows too, and what came since: read as a live read would.
        const lista = ate === null ? await lerJanela(conversa, limite, mantenedor(servidor)) : servidor;
        if (minha === geracao && !fechada) {
          lida = versao;
          loja.set((j) => ({
            lista,
            inicio: false,
            aoVivo: ate === null,
            alvo: { id, vez: (j.alvo?.vez ?? 0) + 1 },
          }));
          pedirMidia(lista, true);
        }
      }
    } catch {
      // The store could not answer: the window stays where it was.
    }
    // Not found, or not read: whatever changed meanwhile still reaches the window where it is.
    if (!achou) esperando = true;
    terminarLeitura();
    return achou;
  }

  // The page after the newest loaded message, read around it. Changes that come meanwhile wait, and are applied to
  // the longer window after, so a message that arrived during the read is neither lost nor doubled.
  async function novas(desde: number): Promise<void> {
    const minha = geracao;
    lendo += 1;
    try {
      const depois = comId(await mensagensAoRedor(conversa, desde, constantes.pagina)).filter(
        (m) => (m.id as number) > desde,
      );
      if (minha === geracao && !fechada) {
        if (depois.length < constantes.pagina) {
          // The newest is reached (or the last loaded message went away): the live window again, read whole.
          geracao += 1;
          ate = null;
          limite += depois.length;
          loja.set({ aoVivo: true });
          void reler();
        } else {
          ate = depois[depois.length - 1]?.id as number;
          limite += depois.length;
          loja.set((j) => ({ lista: [...j.lista, ...depois] }));
          pedirMidia(depois, false);
          esperando = true;
        }
      }
    } catch {
      // The store could not answer: the next scroll tries again.
    }
    pedindoNovas = false;
    terminarLeitura();
  }

  // An older page is read alone and put above the loaded ones: the rest of the window is as it was, and reading all
  // of it again would cost more at every page.
  async function antigas(tomada: number): Promise<void> {
    const minha = geracao;
    try {
      const locais = comId(await mensagens(conversa, tomada, constantes.pagina));
      // The window moved elsewhere meanwhile: this page belongs to no window now.
      if (minha !== geracao) throw new Error("movida");
      limite += constantes.pagina;
      if (locais.length > 0 && !fechada) {
        loja.set((j) => (primeiroId(j.lista) === tomada ? { lista: [...locais, ...j.lista] } : {}));
        pedirMidia(locais, false);
      }
      if (locais.length < constantes.pagina) {
        // What the server sends lands in the store and reaches the window as a change.
        try {
          const mais = await buscarPagina(conversa, (locais[0]?.id as number | undefined) ?? tomada);
          if (!mais && !fechada) loja.set({ inicio: true });
        } catch {
          if (locais.length === 0 && !fechada) loja.set({ inicio: true });
        }
      }
    } catch {
      // The store could not answer: the next scroll tries again.
    }
    if (!fechada) loja.set({ carregando: false });
  }

  return {
    loja,
    irPara,
    carregarNovas() {
      if (fechada || ate === null || pedindoNovas) return;
      pedindoNovas = true;
      void novas(ate);
    },
    voltarAoVivo() {
      if (fechada || ate === null) return;
      geracao += 1;
      ate = null;
      limite = constantes.pagina;
      loja.set({ aoVivo: true });
      void reler();
    },
    carregarAntigas() {
      const agora = loja.get();
      if (fechada || agora.carregando || agora.inicio) return;
      const tomada = primeiroId(agora.lista);
      if (tomada === undefined) return;
      loja.set({ carregando: true });
      void antigas(tomada);
    },
    fechar() {
      fechada = true;
      pararDeOuvir();
      pararDeConhecer();
    },
  };
}
