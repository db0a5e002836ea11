// An in-memory stand-in for the host's command bridge: the store, vault and badge commands the realtime and sync
// code call, answering as the host does (a missing target is no failure; a refusal rejects with a text). Tests
// replace the bridge with it through vi.mock of the host transport.
type Registro = Record<string, unknown>;

export interface Chamada {
  comando: string;
  args: Registro;
}

const inteiro = (v: unknown): v is number => typeof v === "number" && Number.isInteger(v);
const copia = <T>(v: T): T => structuredClone(v);

function chaveDe(m: Registro): string {
  return typeof m.senderId === "string" && typeof m.clientMessageId === "string"
    ? `${m.senderId}:${m.clientMessageId}`
    : `p:${String(m.publicId)}`;
}

function maior(a: unknown, b: unknown): number | null {
  const valores = [a, b].filter(inteiro);
  return valores.length > 0 ? Math.max(...valores) : null;
}

export class HostFalso {
  conversas = new Map<string, Registro>();
  mensagens = new Map<string, Registro>();
  estado = new Map<string, string | null>();
  cofre = new Map<string, string>();
  selos: number[] = [];
  chamadas: Chamada[] = [];
  /** Command name → the text it refuses with. */
  recusas = new Map<string, string>();
  /** Command name → a promise each call of it waits for first. */
  esperas = new Map<string, Promise<void>>();

  zerar(): void {
    this.conversas.clear();
    this.mensagens.clear();
    this.estado.clear();
    this.cofre.clear();
    this.selos = [];
    this.chamadas = [];
    this.recusas.clear();
    this.esperas.clear();
  }

  chamadasDe(comando: string): Registro[] {
    return this.chamadas.filter((c) => c.comando === comando).map((c) => c.args);
  }

  async chamar(comando: string, args: Registro): Promise<unknown> {
    this.chamadas.push({ comando, args: copia(args) });
    await this.esperas.get(comando);
    const recusa = this.recusas.get(comando);
    if (recusa !== undefined) throw recusa;
    return this.executar(comando, args);
  }

  private executar(comando: string, a: Registro): unknown {
    switch (comando) {
      case "cofre_ler":
        return this.cofre.get(a.nome as string) ?? null;
      case "cofre_gravar":
        this.cofre.set(a.nome as string, a.valor as string);
        return null;
      case "cofre_apagar":
        this.cofre.delete(a.nome as string);
        return null;
      case "selo":
        this.selos.push(a.total as number);
        return null;
      case "estado_ler":
        return this.estado.get(a.chave as string) ?? null;
      case "estado_gravar":
        this.estado.set(a.chave as string, a.valor as string | null);
        return null;
      case "conversa":
        return this.conversas.get(a.id as string) ?? null;
      case "total_nao_lidas":
        return [...this.conversas.values()]
          .filter((c) => c.isArchived !== true && c.isMuted !== true)
          .reduce((soma, c) => soma + (inteiro(c.unreadCount) ? c.unreadCount : 0), 0);
      case "gravar_conversas":
        for (const c of a.lista as Registro[]) this.gravarConversa(c);
        return null;
      case "ingerir":
        return this.ingerir(a.msgs as Registro[], a.eu as string, a.aberta as string | null, a.fonte as string);
      case "marcar_saida":
        for (const id of a.ids as string[]) this.ajustar(id, { leftAt: a.quando });
        return null;
      case "ajustar_conversa":
        this.ajustar(a.id as string, a.patch as Registro);
        return null;
      case "apagada":
        return this.apagada(a.id as number, a.escopo as string, a.quando as string);
      case "reacoes": {
        const m = this.porId(a.id as number);
        if (m === undefined) return null;
        m.reactions = a.reacoes;
        return (m.conversationId as string | undefined) ?? null;
      }
      case "minha_leitura": {
        const c = this.conversas.get(a.conversa as string);
        if (c === undefined) return null;
        c.lastReadMessageId = maior(c.lastReadMessageId, a.ate);
        c.unreadCount = 0;
        return null;
      }
      case "limpar_ate":
        for (const [chave, m] of this.mensagens) {
          if (m.conversationId === a.conversa && inteiro(m.id) && m.id <= (a.ate as number))
            this.mensagens.delete(chave);
        }
        return null;
      default:
        throw `Comando desconhecido: ${comando}`;
    }
  }

  private porId(id: number): Registro | undefined {
    return [...this.mensagens.values()].find((m) => m.id === id);
  }

  private gravarConversa(c: Registro): void {
    if (typeof c.id !== "string") return;
    const antes = this.conversas.get(c.id);
    const nova = { ...antes, ...copia(c) };
    for (const campo of ["deliveredUpToId", "readUpToId", "lastReadMessageId"]) {
      nova[campo] = maior(antes?.[campo], c[campo]);
    }
    this.conversas.set(c.id, nova);
  }

  private ajustar(id: string, patch: Registro): void {
    const c = this.conversas.get(id);
    if (c === undefined) return;
    for (const [campo, valor] of Object.entries(patch)) {
      c[campo] = ["deliveredUpToId", "readUpToId", "lastReadMessageId"].includes(campo)
        ? maior(c[campo], valor)
        : valor;
    }
  }

  private apagada(id: number, escopo: string, quando: string): null {
    const m = this.porId(id);
    if (m === undefined) return null;
    if (escopo === "me") m.hidden = true;
    else Object.assign(m, { deletedAt: m.deletedAt ?? quando, content: null, attachments: [], reactions: [] });
    return null;
  }

  private ingerir(msgs: Registro[], eu: string, aberta: string | null, fonte: string) {
    const conversas = new Set<string>();
    const entregar = new Map<string, number>();
    const faltando = new Set<string>();
    const novas: Registro[] = [];
    for (const m of msgs) {
      const chave = chaveDe(m);
      const antes = this.mensagens.get(chave);
      if (antes !== undefined && JSON.stringify(antes) === JSON.stringify({ ...m, key: chave })) continue;
      this.mensagens.set(chave, { ...copia(m), key: chave });
      const cid = String(m.conversationId ?? "");
      conversas.add(cid);
      const conversa = this.conversas.get(cid);
      if (conversa === undefined) {
        faltando.add(cid);
        continue;
      }
      if (fonte === "page" || antes !== undefined || m.senderId === eu) continue;
      const normal = m.deletedAt == null && m.type !== "SYSTEM";
      const lida = inteiro(conversa.lastReadMessageId) && inteiro(m.id) && m.id <= conversa.lastReadMessageId;
      if (normal && aberta !== cid && !lida) conversa.unreadCount = (Number(conversa.unreadCount) || 0) + 1;
      if (inteiro(m.id)) entregar.set(cid, Math.max(m.id, entregar.get(cid) ?? 0));
      if (fonte === "socket" && normal && conversa.isMuted !== true) novas.push(m);
    }
    return {
      conversas: [...conversas].sort(),
      entregar: [...entregar].sort(([a], [b]) => a.localeCompare(b)),
      faltando: [...faltando].sort(),
      novas,
    };
  }
}

export const host = new HostFalso();

/** The module that replaces the host transport. */
export const transporteFalso = {
  chamar: (comando: string, args: Registro = {}) => host.chamar(comando, args),
  enviarAoHost: () => Promise.reject("Sem corpo binário no host falso"),
};
