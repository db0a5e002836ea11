// The records the client reads from the host's store, the server's REST answers and its socket events, typed once
// where they enter the client.
export type { Conversa } from "./conversa";
export { comoConversa, comoConversas } from "./conversa";
export { escrito } from "./escrito";
export type { Registro } from "./json";
export { ehObjeto, lista, objetoOuNulo, textoCheio } from "./json";
export { cabeNaProfundidade, PROFUNDIDADE_DO_REGISTRO, semSurrogatosSoltos, textoBemFormado } from "./limpeza";
export type { Anexo, Mensagem } from "./mensagem";
export { comoMensagem, comoMensagens } from "./mensagem";
export type { ArquivoLocal, Pedido } from "./midia";
export type { Empresa, Perfil } from "./perfil";
export { comoPerfil } from "./perfil";
export type { Usuario } from "./usuario";
export { comoUsuario } from "./usuario";
