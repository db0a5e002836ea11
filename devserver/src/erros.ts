// The one failure shape of the REST interface and of socket acknowledgements:
// {"error": {"code", "message", "details"}}. Handlers throw ErroApi; the router and the
// socket layer turn it into that body.

export type Detalhes = Record<string, unknown>;

export class ErroApi extends Error {
  constructor(
    readonly status: number,
    readonly codigo: string,
    mensagem: string,
    readonly detalhes: Detalhes = {},
  ) {
    super(mensagem);
  }

  corpo(): { error: { code: string; message: string; details: Detalhes } } {
    return { error: { code: this.codigo, message: this.message, details: this.detalhes } };
  }
}

export const erro = {
  validacao: (mensagem: string, detalhes: Detalhes = {}) => new ErroApi(400, "VALIDATION_ERROR", mensagem, detalhes),
  naoAutenticado: (mensagem = "Sem sessão") => new ErroApi(401, "UNAUTHENTICATED", mensagem),
  tokenExpirado: () => new ErroApi(401, "TOKEN_EXPIRED", "Token expirado"),
  sessaoRevogada: () => new ErroApi(401, "SESSION_REVOKED", "Sessão encerrada pelo celular"),
  proibido: (mensagem: string, detalhes: Detalhes = {}) => new ErroApi(403, "FORBIDDEN", mensagem, detalhes),
  naoMembro: () => new ErroApi(403, "NOT_A_MEMBER", "Você não participa desta conversa"),
  naoAdmin: () => new ErroApi(403, "NOT_ADMIN", "Só administradores podem fazer isso"),
  bloqueado: () => new ErroApi(403, "BLOCKED", "Não dá para mandar mensagem para esta pessoa"),
  naoEncontrado: (mensagem = "Não encontrado") => new ErroApi(404, "NOT_FOUND", mensagem),
  limite: (mensagem: string, detalhes: Detalhes = {}) => new ErroApi(429, "RATE_LIMITED", mensagem, detalhes),
  indisponivel: (mensagem = "Recurso indisponível") => new ErroApi(503, "FEATURE_UNAVAILABLE", mensagem),
};

export function comoErroApi(e: unknown): ErroApi {
  if (e instanceof ErroApi) return e;
  return new ErroApi(500, "INTERNAL", "Erro interno");
}
