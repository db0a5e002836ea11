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

const texto = (v: unknown) => typeof v === "string";
const textoOuNulo = (v: unknown) => v === undefined || v === null || typeof v === "string";
const listaDeTextos = (v: unknown) => Array.isArray(v) && v.every(texto);
const objetoJson = (v: unknown) => typeof v === "object" && v !== null && !Array.isArray(v);

// The argument keys and types the host's command table accepts for the commands faked here: the host refuses any
// other shape before running the command, so a call that passes here reaches the real store too.
const ARGUMENTOS: Record<string, Record<string, (v: unknown) => boolean>> = {
  cofre_ler: { nome: texto },
  cofre_gravar: { nome: texto, valor: texto },
  cofre_apagar: { nome: texto },
  selo: { total: inteiro },
  estado_ler: { chave: texto },
  estado_gravar: { chave: texto, valor: textoOuNulo },
  conversa: { id: texto },
  total_nao_lidas: {},
  gravar_conversas: { lista: Array.isArray, janela: textoOuNulo },
  ingerir: { msgs: Array.isArray, eu: texto, aberta: textoOuNulo, fonte: texto, janela: textoOuNulo },
  marcar_saida: { ids: listaDeTextos, quando: texto },
  ajustar_conversa: { id: texto, patch: objetoJson },
  apagada: { conversa: texto, id: inteiro, escopo: texto, quando: texto },
  reacoes: { id: inteiro, reacoes: (v) => v !== undefined },
  minha_leitura: { conversa: texto, ate: inteiro, eu: texto },
  limpar_ate: { conversa: texto, ate: inteiro },
  inserir_local: { mensagem: objetoJson },
  status_local: { chave: texto, status: textoOuNulo },
  remover_local: { chave: texto },
  pendentes: {},
  conversas: {},
  mensagens: { conversa: texto, antesDe: (v) => v === null || inteiro(v), limite: (v) => v === null || inteiro(v) },
  buscar_mensagens: {
    termo: texto,
    conversa: (v) => v == null || texto(v),
    antesDe: (v) => v == null || inteiro(v),
    limite: (v) => v == null || (inteiro(v) && v >= 1 && v <= 100),
  },
  mensagens_ao_redor: { conversa: texto, id: inteiro, limite: inteiro },
  midia_locais: { pedidos: Array.isArray },
  midia_baixar: {
    pedidos: (v) => Array.isArray(v) && v.every((p) => objetoJson(p) && texto(p.id) && texto(p.mimeType)),
  },
  com_midia: {},
  nova_chave_historico: {},
  importar_historico: { chave: texto, url: texto, eu: texto },
  midia_apagar: { ids: listaDeTextos },
  midia_adotar: { de: texto, para: texto, mime: texto },
  midia_subir: {
    id: texto,
    mime: texto,
    miniatura: (v) => typeof v === "boolean",
    url: texto,
    metodo: texto,
    cabecalhos: (v) => objetoJson(v) && Object.values(v as Registro).every(texto),
  },
};

const SURROGATO_SOLTO = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const PROFUNDIDADE_DO_HOST = 256;

// The host's parser is strict: a lone surrogate (which JSON.stringify writes as "\ud800") is no text, and nesting
// past its depth is refused; either refuses the whole command.
function ilegivel(valor: unknown, nivel = 0): string | null {
  if (typeof valor === "string") return SURROGATO_SOLTO.test(valor) ? "JSON inválido" : null;
  if (typeof valor !== "object" || valor === null) return null;
  if (nivel >= PROFUNDIDADE_DO_HOST) return `JSON aninhado demais (mais de ${PROFUNDIDADE_DO_HOST} níveis)`;
  for (const [chave, item] of Object.entries(valor)) {
    const motivo = ilegivel(chave) ?? ilegivel(item, nivel + 1);
    if (motivo !== null) return motivo;
  }
  return null;
}

function argumentoRecusado(comando: string, args: Registro): string | null {
  const motivo = ilegivel(args);
  if (motivo !== null) return `Comando "${comando}": argumentos ilegíveis (${motivo})`;
  // The bridge carries JSON: what does not survive it never reaches the host.
  const lidos = JSON.parse(JSON.stringify(args)) as Registro;
  for (const [nome, aceita] of Object.entries(ARGUMENTOS[comando] ?? {})) {
    if (!aceita(lidos[nome])) return `${comando}: o argumento "${nome}" não tem o tipo que o host aceita`;
  }
  return null;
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
  /** Command name → a promise each call's answer waits for once worked out, so it can come back after later ones. */
  depois = new Map<string, Promise<void>>();
  /** The media cache: attachment id → cached file path. */
  arquivos = new Map<string, string>();
  /** Download addresses that still answer; any other download brings nothing. */
  enderecosVivos = new Set<string>();
  /** History archive address → messages it imports, or the text its import fails with. */
  arquivosDeHistorico = new Map<string, number | string>();

  zerar(): void {
    this.conversas.clear();
    this.mensagens.clear();
    this.estado.clear();
    this.cofre.clear();
    this.selos = [];
    this.chamadas = [];
    this.recusas.clear();
    this.esperas.clear();
    this.depois.clear();
    this.arquivos.clear();
    this.enderecosVivos.clear();
    this.arquivosDeHistorico.clear();
  }

  chamadasDe(comando: string): Registro[] {
    return this.chamadas.filter((c) => c.comando === comando).map((c) => c.args);
  }

  async chamar(comando: string, args: Registro): Promise<unknown> {
    this.chamadas.push({ comando, args: copia(args) });
    const malFormado = argumentoRecusado(comando, args);
    if (malFormado !== null) throw malFormado;
    await this.esperas.get(comando);
    const recusa = this.recusas.get(comando);
    if (recusa !== undefined) throw recusa;
    const resposta = this.executar(comando, args);
    await this.depois.get(comando);
    return resposta;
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
        return this.gravarConversas(a.lista as Registro[], a.janela);
      case "ingerir":
        return this.ingerir(
          a.msgs as Registro[],
          a.eu as string,
          a.aberta as string | null,
          a.fonte as string,
          a.janela,
        );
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
      case "inserir_local": {
        const m = copia(a.mensagem as Registro);
        this.mensagens.set(String(m.key), m);
        return null;
      }
      case "status_local": {
        const m = this.mensagens.get(a.chave as string);
        if (m !== undefined && (m.id === undefined || m.id === null)) m.localStatus = a.status ?? null;
        return null;
      }
      case "remover_local": {
        const m = this.mensagens.get(a.chave as string);
        if (m !== undefined && (m.id === undefined || m.id === null)) this.mensagens.delete(a.chave as string);
        return null;
      }
      case "pendentes":
        return [...this.mensagens.values()]
          .filter((m) => m.localStatus != null && m.id == null)
          .sort((x, y) => String(x.createdAt).localeCompare(String(y.createdAt)))
          .map(copia);
      case "conversas":
        return [...this.conversas.values()].map(copia);
      case "mensagens":
        return this.lerMensagens(a.conversa as string, a.antesDe as number | null, a.limite as number | null);
      case "buscar_mensagens":
        return this.buscarMensagens(a);
      case "mensagens_ao_redor":
        return this.aoRedor(a.conversa as string, a.id as number, a.limite as number);
      case "midia_locais":
        return this.midiaLocal(a.pedidos as Registro[]);
      case "midia_baixar":
        for (const p of a.pedidos as Registro[]) {
          if (this.enderecosVivos.has(String(p.url))) this.arquivos.set(String(p.id), `/cache/${String(p.id)}`);
        }
        return this.midiaLocal(a.pedidos as Registro[]);
      case "nova_chave_historico":
        return `chave-${this.chamadasDe("nova_chave_historico").length}`.padEnd(43, "x");
      case "com_midia":
        return [...this.mensagens.values()]
          .filter((m) => m.deletedAt == null && Array.isArray(m.attachments) && m.attachments.length > 0)
          .map(copia);
      case "importar_historico": {
        const resultado = this.arquivosDeHistorico.get(a.url as string) ?? "Arquivo do histórico não encontrado";
        if (typeof resultado === "string") throw resultado;
        return { mensagens: resultado, conversas: 1 };
      }
      case "midia_apagar":
      case "midia_adotar":
      case "midia_subir":
        return null;
      default:
        throw `Comando desconhecido: ${comando}`;
    }
  }

  // The cache answers every id it accepts (hex digits and "-"), with null for what it does not have.
  private midiaLocal(pedidos: Registro[]): Registro {
    const ids = pedidos.map((p) => String(p.id)).filter((id) => /^[0-9a-fA-F-]+$/.test(id));
    return Object.fromEntries(ids.map((id) => [id, { arquivo: this.arquivos.get(id) ?? null, miniatura: null }]));
  }

  private porId(id: number): Registro | undefined {
    return [...this.mensagens.values()].find((m) => m.id === id);
  }

  // Each record's latest message is stored as ingest would store it; with `janela`, the answer tells what that
  // changed, as the host's does.
  private gravarConversas(lista: Registro[], janela: unknown) {
    const conversas = new Set<string>();
    const daJanela = new Map<string, Registro>();
    for (const c of lista) {
      this.gravarConversa(c);
      const ultima = c.lastMessage;
      if (typeof c.id !== "string" || typeof ultima !== "object" || ultima === null) continue;
      const m = ultima as Registro;
      const chave = chaveDe(m);
      const antes = this.mensagens.get(chave);
      if (antes !== undefined && JSON.stringify(antes) === JSON.stringify({ ...m, key: chave })) continue;
      this.mensagens.set(chave, { ...copia(m), key: chave });
      conversas.add(String(m.conversationId ?? ""));
      if (m.conversationId === janela) daJanela.set(chave, copia(this.mensagens.get(chave) as Registro));
    }
    if (typeof janela !== "string") return null;
    return { conversas: [...conversas].sort(), registros: [...daJanela.values()], removidas: [] };
  }

  private gravarConversa(c: Registro): void {
    if (typeof c.id !== "string") return;
    const antes = this.conversas.get(c.id);
    const nova: Registro = { ...antes, ...copia(c), lastMessage: null };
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

  // The store's page of a conversation: the newest (or those before `antesDe`) server messages, then the unsent ones.
  // The index's matching: accents and case aside, anywhere in the text or a document's name; deleted and hidden
  // messages never match.
  private buscarMensagens(a: Registro) {
    const dobrar = (t: unknown) =>
      typeof t === "string"
        ? t
            .normalize("NFD")
            .replace(/[\u0300-\u036f]/g, "")
            .toLowerCase()
        : "";
    const termo = dobrar(a.termo).trim();
    if ([...termo].length < 3) return [];
    const nomes = (m: Registro) =>
      Array.isArray(m.attachments) ? (m.attachments as Registro[]).map((x) => dobrar(x?.fileName)).join(" ") : "";
    return [...this.mensagens.values()]
      .filter(
        (m) =>
          inteiro(m.id) &&
          m.hidden !== true &&
          m.deletedAt == null &&
          (a.conversa == null || m.conversationId === a.conversa) &&
          (a.antesDe == null || (m.id as number) < (a.antesDe as number)) &&
          (dobrar(m.content).includes(termo) || nomes(m).includes(termo)),
      )
      .sort((x, y) => (y.id as number) - (x.id as number))
      .slice(0, (a.limite as number | null) ?? 50)
      .map(copia);
  }

  private aoRedor(conversa: string, id: number, limite: number) {
    const todas = [...this.mensagens.values()]
      .filter((m) => m.conversationId === conversa && m.hidden !== true && inteiro(m.id))
      .sort((x, y) => (x.id as number) - (y.id as number));
    const i = todas.findIndex((m) => m.id === id);
    if (i < 0) return [];
    return todas.slice(Math.max(0, i - limite), i + limite + 1).map(copia);
  }

  private lerMensagens(conversa: string, antesDe: number | null, limite: number | null) {
    const visiveis = [...this.mensagens.values()].filter((m) => m.conversationId === conversa && m.hidden !== true);
    const comId = visiveis
      .filter((m) => inteiro(m.id) && (antesDe === null || (m.id as number) < antesDe))
      .sort((a, b) => (b.id as number) - (a.id as number))
      .slice(0, Math.min(500, Math.max(1, limite ?? 60)))
      .reverse();
    const semId = antesDe === null ? visiveis.filter((m) => !inteiro(m.id)) : [];
    semId.sort((a, b) => String(a.createdAt).localeCompare(String(b.createdAt)));
    return [...comId, ...semId].map(copia);
  }

  private ingerir(msgs: Registro[], eu: string, aberta: string | null, fonte: string, janela: unknown) {
    const conversas = new Set<string>();
    const daJanela = new Map<string, Registro>();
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
      if (cid === janela) {
        daJanela.delete(chave);
        daJanela.set(chave, copia(this.mensagens.get(chave) as Registro));
      }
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
    const resultado = {
      conversas: [...conversas].sort(),
      entregar: [...entregar].sort(([a], [b]) => a.localeCompare(b)),
      faltando: [...faltando].sort(),
      novas,
    };
    return typeof janela === "string" ? { ...resultado, registros: [...daJanela.values()], removidas: [] } : resultado;
  }
}

export const host = new HostFalso();

/** The module that replaces the host transport. */
export const transporteFalso = {
  chamar: (comando: string, args: Registro = {}) => host.chamar(comando, args),
  enviarAoHost: () => Promise.reject("Sem corpo binário no host falso"),
};
