// Linking this computer to an account, and the account's life on it: the pairing requests, what an approval
// does, the start of the client with a stored session, opening an account (the start-up order of the whole
// client core) and signing out, whether the user asks for it or the server ends the session.
import { aparelho, bancoAbrir, bancoApagar, estadoGravar, estadoLer, midiaFaxina } from "../../host/comandos";
import { abrirEndereco } from "../../host/servicos";
import { comoUsuario } from "../../registros";
import { avisar } from "../alertas/avisos";
import { atualizarSelo, zerarSelo } from "../alertas/notificacoes";
import { diagnosticarEm } from "../comum/diagnostico";
import { estadoCliente, type Usuario } from "../comum/estado";
import { aoEsquecerConta, esquecerConta } from "../comum/memoriaDaConta";
import { ApiError, api, type DescricaoDoAparelho, type InicioDoQr, origem, textoDoErro } from "../conexao/api";
import {
  aoTerminarSessao,
  apagarSessao,
  definirAparelho,
  gravarSessao,
  lerSessao,
  type RespostaDeAutenticacao,
  sessaoAtual,
} from "../conexao/sessao";
import {
  aoConectar,
  aoCriarConexao,
  aoRecusarSessao,
  conectarTempoReal,
  fecharTempoReal,
  pedirTempoReal,
} from "../conexao/tempoReal";
import { esvaziarCaixaDeSaida } from "../envio/caixaDeSaida";
import { assinarPresenca } from "../envio/presenca";
import { enviarRecibosPendentes } from "../leitura/recibos";
import { sincronizar } from "../leitura/sincronizacao";
import { varrerMidia } from "../midia/recebidas";
import { registrarEventos } from "./eventos";
import {
  apagarChaveHistorico,
  criarChaveHistorico,
  esperarHistorico,
  guardarChaveHistorico,
  importarPendentes,
} from "./historico";

export const AVISOS_DE_SAIDA = Object.freeze({
  renovacaoRevogada: "Este computador foi desconectado pelo celular.",
  renovacaoRecusada: "Sua sessão terminou. Entre de novo.",
  conexaoRecusada: "Sua sessão neste computador terminou. Leia o QR Code de novo para entrar.",
});

/** What a poll of the shown code means for the sign-in screen. */
export type SituacaoDoPareamento =
  | { tipo: "aprovado"; auth: RespostaDeAutenticacao }
  | { tipo: "expirado" }
  /** The server no longer knows the pairing: a new code is due, and it does not count as an expiry. */
  | { tipo: "sumiu" }
  | { tipo: "esperando" };

const CHAVE_USUARIO = "eu";

let descricao: Promise<DescricaoDoAparelho> | null = null;
let pararAoConectar: (() => void) | null = null;
let desconexao: Promise<void> | null = null;

/** The device description, asked of the host once per page; a failed ask is asked again next time. */
export function descricaoDoAparelho(): Promise<DescricaoDoAparelho> {
  if (descricao === null) {
    const pedido = aparelho().then((a) => {
      definirAparelho(a.deviceId);
      return { deviceId: a.deviceId, deviceName: a.deviceName, platform: "desktop" };
    });
    descricao = pedido;
    pedido.catch(() => {
      if (descricao === pedido) descricao = null;
    });
  }
  return descricao;
}

/** Starts a pairing; a server that refuses the desktop platform is asked once more as "web". */
export async function iniciarPareamento(): Promise<InicioDoQr> {
  const device = await descricaoDoAparelho();
  try {
    return await api.qr.iniciar(device);
  } catch (erro) {
    if (erro instanceof ApiError && erro.code === "VALIDATION_ERROR") {
      return await api.qr.iniciar({ ...device, platform: "web" });
    }
    throw erro;
  }
}

function ehAutenticacao(valor: unknown): valor is RespostaDeAutenticacao {
  const auth = valor as RespostaDeAutenticacao | null | undefined;
  return typeof auth === "object" && auth !== null && typeof auth.user?.id === "string" && auth.user.id !== "";
}

/** Asks the server whether the phone approved the pairing. Never fails: errors mean waiting, or a vanished pairing. */
export async function consultarPareamento(pareamento: InicioDoQr): Promise<SituacaoDoPareamento> {
  try {
    const resposta = await api.qr.consultar(pareamento.pairingId, pareamento.secret);
    // An approval without a usable session is no approval: the code keeps waiting until it expires.
    if (resposta?.status === "APPROVED" && ehAutenticacao(resposta.auth))
      return { tipo: "aprovado", auth: resposta.auth };
    if (resposta?.status === "EXPIRED") return { tipo: "expirado" };
    return { tipo: "esperando" };
  } catch (erro) {
    return erro instanceof ApiError && erro.status === 404 ? { tipo: "sumiu" } : { tipo: "esperando" };
  }
}

/**
 * The text to encode for a pairing: its own text and a new history key, which replaces any earlier one. The key
 * reaches the phone only through the camera, never through the server.
 */
export async function textoDoQr(pareamento: InicioDoQr): Promise<string> {
  return `${pareamento.qr}&k=${await criarChaveHistorico()}`;
}

/** Opens the server's privacy policy, which connecting agrees to, in the system browser. */
export async function abrirPrivacidade(): Promise<void> {
  try {
    await abrirEndereco(`${origem()}/privacidade`);
  } catch (erro) {
    avisar("erro", textoDoErro(erro));
  }
}

async function usuarioGuardado(): Promise<Usuario | null> {
  try {
    const texto = await estadoLer(CHAVE_USUARIO);
    return typeof texto === "string" ? comoUsuario(JSON.parse(texto)) : null;
  } catch {
    return null;
  }
}

/** Signs in with the phone's approval and opens the account. */
export async function entrarComAprovacao(auth: RespostaDeAutenticacao): Promise<void> {
  await gravarSessao(auth);
  await guardarChaveHistorico(auth.user.id);
  await bancoAbrir(auth.user.id);
  await estadoGravar(CHAVE_USUARIO, JSON.stringify(auth.user));
  await abrirConta(auth.user as Usuario);
  void esperarHistorico(auth.user.id);
}

// The user record may have changed on the server (a new name or picture) since it was cached.
async function atualizarUsuario(userId: string): Promise<void> {
  try {
    const usuario = comoUsuario(await api.eu());
    // An answer that arrives after a sign-out, or for someone else, must not bring a user back.
    if (usuario === null || usuario.id !== userId || estadoCliente.get().eu?.id !== userId) return;
    estadoCliente.set({ eu: usuario });
    await estadoGravar(CHAVE_USUARIO, JSON.stringify(usuario));
  } catch {
    // The cached record stays; the next start tries again.
  }
}

/** Restores the stored session, if any, and sets `fase` to "login" or "pronto". */
export async function iniciarCliente(): Promise<void> {
  await descricaoDoAparelho();
  aoTerminarSessao((motivo) => {
    const aviso = motivo === "SESSION_REVOKED" ? AVISOS_DE_SAIDA.renovacaoRevogada : AVISOS_DE_SAIDA.renovacaoRecusada;
    void desconectar(aviso, false);
  });
  const sessao = await lerSessao();
  if (sessao === null) {
    estadoCliente.set({ fase: "login" });
    return;
  }
  await bancoAbrir(sessao.userId);
  let usuario = await usuarioGuardado();
  if (usuario === null || usuario.id !== sessao.userId) {
    try {
      usuario = comoUsuario(await api.eu());
    } catch {
      usuario = null;
    }
    // The session stays stored: the next start with network opens the account again.
    if (usuario === null) {
      estadoCliente.set({ fase: "login" });
      return;
    }
  }
  await abrirConta(usuario);
  void atualizarUsuario(usuario.id);
}

/** Opens the account's store and starts every activity of the client core for it. */
export async function abrirConta(usuario: Usuario): Promise<void> {
  await bancoAbrir(usuario.id);
  midiaFaxina().catch(diagnosticarEm("limpar a mídia provisória"));
  estadoCliente.set({ eu: usuario, fase: "pronto", avisoSaida: null });
  aoRecusarSessao(() => {
    void desconectar(AVISOS_DE_SAIDA.conexaoRecusada, false);
  });
  aoCriarConexao((conexao) => {
    registrarEventos(conexao, (aviso) => {
      void desconectar(aviso, false);
    });
  });
  pararAoConectar?.();
  pararAoConectar = aoConectar(() => {
    // Messages written while offline go out once the store has caught up with what the server sent meanwhile.
    void sincronizar().then(() => {
      void esvaziarCaixaDeSaida();
      void assinarPresenca();
    });
    enviarRecibosPendentes();
    const aberta = estadoCliente.get().aberta;
    if (aberta !== null)
      pedirTempoReal("conversation:open", { conversationId: aberta }).catch(
        diagnosticarEm("anunciar a conversa aberta"),
      );
  });
  conectarTempoReal();
  // Media still missing is looked for once the store has caught up with the server.
  void sincronizar().then(varrerMidia);
  atualizarSelo().catch(diagnosticarEm("atualizar o selo"));
  importarPendentes(usuario.id).catch(diagnosticarEm("trazer o histórico do celular"));
}

async function sair(aviso: string | null, avisarServidor: boolean): Promise<void> {
  const sessao = sessaoAtual();
  if (avisarServidor && sessao !== null) {
    try {
      await api.sair();
    } catch {
      // The server forgets the session by itself in time; leaving must not wait for it.
    }
  }
  // Nothing of the old account may start again once its store is being deleted.
  esquecerConta();
  if (sessao !== null) {
    await bancoApagar(sessao.userId).catch(diagnosticarEm("apagar o banco da conta"));
    await apagarChaveHistorico(sessao.userId);
  }
  await apagarSessao();
  await zerarSelo();
  estadoCliente.set({
    fase: "login",
    eu: null,
    aberta: null,
    avisoSaida: aviso,
    historico: "nada",
    presenca: {},
    digitando: {},
  });
}

/**
 * Signs out: tells the server when asked to, stops the account's activities, deletes its local data and history
 * key and the session, and returns to the sign-in screen with the notice. A sign-out asked for while one runs
 * joins it (the server may end the session while the user's own sign-out is telling it).
 */
export function desconectar(aviso: string | null, avisarServidor: boolean): Promise<void> {
  if (desconexao === null) {
    desconexao = sair(aviso, avisarServidor).finally(() => {
      desconexao = null;
    });
  }
  return desconexao;
}

aoEsquecerConta(() => {
  pararAoConectar?.();
  pararAoConectar = null;
  fecharTempoReal();
});
