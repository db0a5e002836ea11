// Just enough of Matroska's EBML to read what a player reads first: the document type, the track's codec and size,
// and the duration.

export interface Elemento {
  id: number;
  dados: Buffer;
}

function vint(b: Buffer, pos: number, comMarcador: boolean): { valor: number; tamanho: number } {
  const primeiro = b[pos];
  let tamanho = 1;
  while (tamanho <= 8 && !(primeiro & (0x80 >> (tamanho - 1)))) tamanho++;
  if (tamanho > 8) throw new Error(`vint inválido em ${pos}`);
  let valor = comMarcador ? primeiro : primeiro & (0xff >> tamanho);
  for (let i = 1; i < tamanho; i++) valor = valor * 256 + b[pos + i];
  return { valor, tamanho };
}

export function elementos(b: Buffer): Elemento[] {
  const lista: Elemento[] = [];
  let pos = 0;
  while (pos < b.length) {
    const id = vint(b, pos, true);
    const tam = vint(b, pos + id.tamanho, false);
    const inicio = pos + id.tamanho + tam.tamanho;
    if (inicio + tam.valor > b.length) throw new Error(`elemento ${id.valor.toString(16)} passa do fim`);
    lista.push({ id: id.valor, dados: b.subarray(inicio, inicio + tam.valor) });
    pos = inicio + tam.valor;
  }
  return lista;
}

/** The first element found along a path of ids, each inside the previous one. */
export function achar(b: Buffer, ...caminho: number[]): Buffer | undefined {
  let atual: Buffer | undefined = b;
  for (const id of caminho) {
    atual = atual === undefined ? undefined : elementos(atual).find((e) => e.id === id)?.dados;
  }
  return atual;
}

export function inteiro(b: Buffer | undefined): number | undefined {
  return b === undefined ? undefined : b.reduce((v, x) => v * 256 + x, 0);
}

export function real(b: Buffer | undefined): number | undefined {
  if (b === undefined) return undefined;
  return b.length === 4 ? b.readFloatBE(0) : b.readDoubleBE(0);
}

export const ID = {
  ebml: 0x1a45dfa3, docType: 0x4282, segmento: 0x18538067, info: 0x1549a966, escalaDeTempo: 0x2ad7b1, duracao: 0x4489,
  faixas: 0x1654ae6b, faixa: 0xae, codec: 0x86, video: 0xe0, largura: 0xb0, altura: 0xba, grupo: 0x1f43b675, blocoSimples: 0xa3,
};
