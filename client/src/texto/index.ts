// The text and display module: pure functions from stored records to what the screens and notifications print.
export type { Estilo, FlagDeEstilo, Trecho } from "./formatar";
export { formatarTexto, textoSemFormatacao } from "./formatar";
export type { Momento } from "./formatos";
export {
  corDoAvatar,
  corDoRemetente,
  descreverPrazo,
  diasEntre,
  duracao,
  formaDaData,
  formaDaHora,
  horaNaLista,
  lerMomento,
  listaDeNomes,
  nomeDaMidia,
  primeiroNome,
  rotuloDoDia,
  semAcentos,
  tamanhoDeArquivo,
  telefoneFormatado,
  vistoPorUltimo,
} from "./formatos";
export type { StatusDeEntrega } from "./mensagens";
export { previaDaConversa, resumoDaMensagem, statusDeEntrega, textoDoEvento } from "./mensagens";
export { extensaoDoNome, nomeParaSalvar } from "./nomeParaSalvar";
