// The desktop commands and shell services the settings dialog calls, answered in memory; every other command goes to
// the shared fake host.
import { host } from "../../core/hostFalso";

type Registro = Record<string, unknown>;

export const desktop = {
  prefs: { abrirEscondido: true, fecharEsconde: true, iconeBandeja: true, verificarOrtografia: true } as Registro,
  comSistema: false,
  versao: "0.3.0",
  /** What the updater's check finds: null for nothing newer. */
  atualizacao: null as Registro | null,
  /** What the system's confirm box answers. */
  confirma: false,
  /** The confirm box's questions, each with the label of its yes button. */
  perguntas: [] as { texto: string; acao: string }[],
  /** Command or service → the text it refuses with. */
  recusas: new Map<string, string>(),
  /** Command or service → a promise each call waits for first. */
  esperas: new Map<string, Promise<void>>(),
  chamadas: [] as { comando: string; args: Registro }[],

  zerar(): void {
    this.prefs = { abrirEscondido: true, fecharEsconde: true, iconeBandeja: true, verificarOrtografia: true };
    this.comSistema = false;
    this.versao = "0.3.0";
    this.atualizacao = null;
    this.confirma = false;
    this.perguntas = [];
    this.recusas.clear();
    this.esperas.clear();
    this.chamadas = [];
  },

  chamadasDe(comando: string): Registro[] {
    return this.chamadas.filter((c) => c.comando === comando).map((c) => c.args);
  },

  async chamar(comando: string, args: Registro): Promise<unknown> {
    this.chamadas.push({ comando, args: structuredClone(args) });
    await this.esperas.get(comando);
    const recusa = this.recusas.get(comando);
    if (recusa !== undefined) throw recusa;
    switch (comando) {
      case "preferencias":
        return { ...this.prefs };
      case "gravar_preferencias":
        this.prefs = { ...(args.prefs as Registro) };
        return null;
      case "abre_com_o_sistema":
        return this.comSistema;
      case "definir_abrir_com_o_sistema":
        this.comSistema = args.ligar === true;
        return null;
      case "sair_do_app":
        return null;
      case "shell/app":
        return { nome: "Dovuro Zezirezov", versao: this.versao, servidor: "http://servidor.teste" };
      case "shell/atualizacao_procurar":
        return this.atualizacao;
      case "shell/confirmar":
        this.perguntas.push({ texto: String(args.texto), acao: String(args.acao) });
        return this.confirma;
      default:
        return host.chamar(comando, args);
    }
  },
};

export const transporteDoDesktop = {
  chamar: (comando: string, args: Registro = {}) => desktop.chamar(comando, args),
  enviarAoHost: () => Promise.reject("Sem corpo binário no host falso"),
};
