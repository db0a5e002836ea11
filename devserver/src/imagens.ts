// Pictures made on the fly, so the server ships no binary files: SVG avatars and stickers, and PNG photos
// (a gradient with a few shapes) for demo attachments.
import { deflateSync } from "node:zlib";

const CORES = ["#4E97D4", "#E5484D", "#22B35E", "#E0901C", "#8B6CDB", "#14A5B3", "#D0628A", "#5C7CFA"];

function escapar(s: string): string {
  return s.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function corDe(texto: string): string {
  let h = 0;
  for (const ch of texto) h = (h * 31 + ch.charCodeAt(0)) >>> 0;
  return CORES[h % CORES.length];
}

export function avatarSvg(id: string, nome: string): string {
  const iniciais = nome.split(/\s+/).filter(Boolean).slice(0, 2).map((p) => p[0]!.toUpperCase()).join("");
  const cor = corDe(id);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${cor}"/><stop offset="1" stop-color="#0d1622"/></linearGradient></defs>
<rect width="256" height="256" fill="url(#g)"/>
<text x="128" y="150" font-family="sans-serif" font-size="96" font-weight="700" fill="#fff" text-anchor="middle">${escapar(iniciais)}</text>
</svg>`;
}

export function figurinhaSvg(emoji: string): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<circle cx="128" cy="128" r="112" fill="#ffffff" fill-opacity="0.9"/>
<text x="128" y="170" font-size="120" text-anchor="middle">${escapar(emoji)}</text>
</svg>`;
}

const TABELA_CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf: Buffer): number {
  let c = 0xffffffff;
  for (const b of buf) c = TABELA_CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function bloco(tipo: string, dados: Buffer): Buffer {
  const tam = Buffer.alloc(4);
  tam.writeUInt32BE(dados.length);
  const corpo = Buffer.concat([Buffer.from(tipo, "ascii"), dados]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(corpo));
  return Buffer.concat([tam, corpo, crc]);
}

function hex(c: string): [number, number, number] {
  return [1, 3, 5].map((i) => Number.parseInt(c.slice(i, i + 2), 16)) as [number, number, number];
}

/** A PNG photo: diagonal gradient between two colours with a sun-like disc, seeded by `semente`. */
export function fotoPng(semente: string, largura = 640, altura = 480): Buffer {
  const a = hex(corDe(semente));
  const b = hex(corDe(`${semente}#`));
  const cx = largura * (0.25 + (semente.length % 5) / 10);
  const cy = altura * 0.35;
  const raio = Math.min(largura, altura) / 6;
  const linha = largura * 3 + 1;
  const cru = Buffer.alloc(linha * altura);
  for (let y = 0; y < altura; y++) {
    cru[y * linha] = 0;
    for (let x = 0; x < largura; x++) {
      const t = (x / largura + y / altura) / 2;
      const dentro = (x - cx) ** 2 + (y - cy) ** 2 < raio * raio;
      const o = y * linha + 1 + x * 3;
      for (let k = 0; k < 3; k++) cru[o + k] = dentro ? 250 - k * 20 : Math.round(a[k] * (1 - t) + b[k] * t);
    }
  }
  const cab = Buffer.alloc(13);
  cab.writeUInt32BE(largura, 0);
  cab.writeUInt32BE(altura, 4);
  cab[8] = 8;
  cab[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    bloco("IHDR", cab),
    bloco("IDAT", deflateSync(cru)),
    bloco("IEND", Buffer.alloc(0)),
  ]);
}

/** A one-page PDF with a title line, good enough for any viewer. */
export function documentoPdf(titulo: string): Buffer {
  const texto = titulo.replace(/[()\\]/g, "");
  const conteudo = `BT /F1 24 Tf 72 720 Td (${texto}) Tj ET`;
  const objs = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${conteudo.length} >>\nstream\n${conteudo}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let pdf = "%PDF-1.4\n";
  const pos: number[] = [];
  objs.forEach((o, i) => {
    pos.push(pdf.length);
    pdf += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`;
  for (const p of pos) pdf += `${String(p).padStart(10, "0")} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objs.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, "latin1");
}
