// The text and display module: pure functions from stored records to what the screens and notifications print.
export type { Estilo, FlagDeEstilo, Trecho } from "./texto/formatar";
export { formatarTexto, textoSemFormatacao } from "./texto/formatar";
export type { Momento } from "./texto/formatos";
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
} from "./texto/formatos";
export type { StatusDeEntrega } from "./texto/mensagens";
export { previaDaConversa, resumoDaMensagem, statusDeEntrega, textoDoEvento } from "./texto/mensagens";
