// The loaded messages of the open conversation, read from the store whenever its message version moves, and the
// paging back into older ones: from the store first, from the server when the store runs out.
import { useCallback, useEffect, useRef, useState } from "react";
import { buscarPagina } from "../../core/conversaAberta";
import { constantes, useEstado } from "../../core/estado";
import { mensagens, midiaLocais } from "../../host/comandos";
import type { ArquivoLocal, Pedido, Registro } from "../../registros";
import { escrito } from "../../registros/escrito";

// The store answers at most this many server messages per call; a longer page is read in steps back.
const MAXIMO_POR_LEITURA = 500;

const registros = (resposta: unknown): Registro[] =>
  Array.isArray(resposta) ? resposta.filter((m): m is Registro => typeof m === "object" && m !== null) : [];

const comId = (lista: readonly Registro[]) => lista.filter((m) => typeof m.id === "number");

/** The newest `limite` server messages (plus the unsent ones), oldest first; each step read goes through `lote`. */
export async function lerJanela(
  conversa: string,
  limite: number,
  lote: (lidos: Registro[]) => Registro[] = (lidos) => lidos,
): Promise<Registro[]> {
  let pedido = Math.min(limite, MAXIMO_POR_LEITURA);
  let lista = lote(registros(await mensagens(conversa, null, pedido)));
  let lidos = comId(lista).length;
  let faltam = limite - lidos;
  while (faltam > 0 && lidos === pedido) {
    const menor = comId(lista)[0]?.id as number | undefined;
    if (menor === undefined) break;
    pedido = Math.min(faltam, MAXIMO_POR_LEITURA);
    const antes = lote(registros(await mensagens(conversa, menor, pedido)));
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
export function mantenedor(anterior: readonly Registro[]): (lote: Registro[]) => Registro[] {
  const porChave = new Map<string, Registro>();
  for (const m of anterior) if (typeof m.key === "string") porChave.set(m.key, m);
  return (lote) =>
    lote.map((m) => {
      const antes = typeof m.key === "string" ? porChave.get(m.key) : undefined;
      return antes !== undefined && escrito(antes) === escrito(m) ? antes : m;
    });
}

/** Same records in the same order. */
export const mesmaLista = (a: readonly Registro[], b: readonly Registro[]): boolean =>
  a.length === b.length && a.every((m, i) => m === b[i]);

/** The media requests of the attachments of messages that still show them. */
function pedidosDeMidia(lista: readonly Registro[]): Pedido[] {
  const pedidos: Pedido[] = [];
  for (const m of lista) {
    if (m.deletedAt || !Array.isArray(m.attachments)) continue;
    for (const a of m.attachments as Registro[]) {
      if (typeof a !== "object" || a === null || typeof a.id !== "string" || a.id === "") continue;
      pedidos.push({
        id: a.id,
        url: typeof a.url === "string" ? a.url : null,
        thumbnailUrl: typeof a.thumbnailUrl === "string" ? a.thumbnailUrl : null,
        mimeType: typeof a.mimeType === "string" && a.mimeType !== "" ? a.mimeType : "application/octet-stream",
      });
    }
  }
  return pedidos;
}

export interface MensagensCarregadas {
  lista: readonly Registro[];
  /** The server has nothing older. */
  inicio: boolean;
  carregando: boolean;
  /** Local media answers per attachment id. */
  midia: Readonly<Record<string, ArquivoLocal>>;
  carregarAntigas: () => void;
}

export function useMensagens(conversa: string): MensagensCarregadas {
  const versao = useEstado((e) => (Object.hasOwn(e.versaoMensagens, conversa) ? e.versaoMensagens[conversa] : 0));
  const [lista, setLista] = useState<readonly Registro[]>([]);
  const [inicio, setInicio] = useState(false);
  const [carregando, setCarregando] = useState(false);
  const [midia, setMidia] = useState<Readonly<Record<string, ArquivoLocal>>>({});
  // How many server messages the window holds: it grows by a page each time the reader pages back.
  const limite = useRef<number>(constantes.pagina);
  const leitura = useRef(0);
  const primeira = useRef(true);
  const vivo = useRef(true);
  const atual = useRef({ lista, inicio, carregando: false });
  atual.current = { ...atual.current, lista, inicio };

  useEffect(() => {
    vivo.current = true;
    return () => {
      vivo.current = false;
    };
  }, []);

  const pedirMidia = useCallback((lida: readonly Registro[]) => {
    const pedidos = pedidosDeMidia(lida);
    if (pedidos.length === 0) return;
    midiaLocais(pedidos).then(
      (respostas) => {
        if (vivo.current && respostas && typeof respostas === "object") setMidia((m) => ({ ...m, ...respostas }));
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    void versao;
    const ler = () => {
      const minha = ++leitura.current;
      const pedido = limite.current;
      lerJanela(conversa, pedido, mantenedor(atual.current.lista)).then(
        (lida) => {
          if (minha !== leitura.current || !vivo.current) return;
          // The reader paged back while this was read: the window is longer now.
          if (pedido !== limite.current) {
            ler();
            return;
          }
          setLista((anterior) => (mesmaLista(anterior, lida) ? anterior : lida));
          if (primeira.current) {
            primeira.current = false;
            // The first read holds the newest stored rows: without one from the server, the server's newest page.
            if (comId(lida).length === 0) {
              buscarPagina(conversa).then(
                (mais) => {
                  if (!mais && vivo.current) setInicio(true);
                },
                () => {},
              );
            }
          }
          pedirMidia(lida);
        },
        // A failed read leaves the column as it was.
        () => {},
      );
    };
    ler();
  }, [conversa, versao, pedirMidia]);

  // An older page is read alone and put above the loaded ones: the rest of the window is as it was, and rereading
  // all of it would cost more at every page.
  const carregarAntigas = useCallback(() => {
    const agora = atual.current;
    if (agora.carregando || agora.inicio) return;
    const tomada = comId(agora.lista)[0]?.id as number | undefined;
    if (tomada === undefined) return;
    atual.current.carregando = true;
    setCarregando(true);
    void (async () => {
      try {
        const locais = comId(registros(await mensagens(conversa, tomada, constantes.pagina)));
        limite.current += constantes.pagina;
        if (locais.length > 0 && vivo.current) {
          setLista((anterior) => (comId(anterior)[0]?.id === tomada ? [...locais, ...anterior] : anterior));
          pedirMidia(locais);
        }
        if (locais.length < constantes.pagina) {
          // What the server sends lands in the store, whose next reread brings it in.
          try {
            const mais = await buscarPagina(conversa, (locais[0]?.id as number | undefined) ?? tomada);
            if (!mais && vivo.current) setInicio(true);
          } catch {
            if (locais.length === 0 && vivo.current) setInicio(true);
          }
        }
      } catch {
        // The store could not answer: the next scroll tries again.
      }
      atual.current.carregando = false;
      if (vivo.current) setCarregando(false);
    })();
  }, [conversa, pedirMidia]);

  return { lista, inicio, carregando, midia, carregarAntigas };
}
