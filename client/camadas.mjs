// The client's layers: each folder of src/ may import only the folders below it, and no two folders (the screens'
// folders under ui/ and the core's rooms included) may import each other, even through others. Run by `npm run check`.
import fs from "node:fs";
import path from "node:path";

const raiz = path.resolve(import.meta.dirname, "src");

// What each top folder may import besides itself. The pure record and text functions sit below everything.
const permitidos = {
  registros: [],
  texto: ["registros"],
  host: ["registros"],
  core: ["registros", "texto", "host"],
  ui: ["registros", "texto", "core", "assets"],
  assets: [],
};

// The core's rooms, from the top of the flow down: each may import only the rooms after it. The account opens and
// closes everything; sending writes the server's answers through the read side; the read side follows the server
// and hands new messages to media and notices; all of them talk to the server through the connection; the shared
// room holds the state store and the small helpers every room uses.
const salasDoCore = ["preferencias", "conta", "envio", "leitura", "midia", "alertas", "conexao", "comum"];

function arquivos(pasta) {
  return fs.readdirSync(pasta, { withFileTypes: true }).flatMap((e) => {
    const caminho = path.join(pasta, e.name);
    if (e.isDirectory()) return arquivos(caminho);
    return /\.(ts|tsx)$/.test(e.name) ? [caminho] : [];
  });
}

/**
 * The folder a file belongs to for this check: its top folder, ui's screen folder ("ui" for ui/Raiz.tsx) or the
 * core's room ("core" for a file outside the rooms).
 */
function pastaDe(arquivo) {
  const partes = path.relative(raiz, arquivo).split(path.sep);
  if (partes.length === 1) return fs.existsSync(arquivo) && fs.statSync(arquivo).isDirectory() ? partes[0] : null;
  if ((partes[0] === "ui" || partes[0] === "core") && partes.length > 2) return `${partes[0]}/${partes[1]}`;
  return partes[0];
}

/** The position of a core room in the flow, or null for a folder outside the core. */
function posicaoNoCore(pasta) {
  return pasta.startsWith("core/") ? salasDoCore.indexOf(pasta.slice("core/".length)) : null;
}

const topo = (pasta) => pasta.split("/")[0];
const erros = [];
const arestas = new Map();

for (const arquivo of arquivos(raiz)) {
  const de = pastaDe(arquivo);
  if (de === null) continue;
  if (de === "core" || posicaoNoCore(de) === -1) {
    erros.push(`${path.relative(raiz, arquivo)}: fora das salas do core (${salasDoCore.join(", ")})`);
  }
  const texto = fs.readFileSync(arquivo, "utf8");
  for (const [, alvo] of texto.matchAll(/(?:from\s+|import\s*\(?\s*)["'](\.{1,2}\/[^"']+)["']/g)) {
    const para = pastaDe(path.resolve(path.dirname(arquivo), alvo));
    if (para === null) {
      erros.push(`${path.relative(raiz, arquivo)}: importa ${alvo}, fora das camadas`);
      continue;
    }
    if (para === de) continue;
    if (topo(para) !== topo(de) && !permitidos[topo(de)]?.includes(topo(para))) {
      erros.push(`${path.relative(raiz, arquivo)}: ${topo(de)} não pode importar ${topo(para)} (${alvo})`);
    }
    const [acima, abaixo] = [posicaoNoCore(de), posicaoNoCore(para)];
    if (acima !== null && abaixo !== null && acima >= 0 && abaixo >= 0 && abaixo < acima) {
      erros.push(`${path.relative(raiz, arquivo)}: ${de} não pode importar ${para}, que vem acima dele (${alvo})`);
    }
    if (!arestas.has(de)) arestas.set(de, new Set());
    arestas.get(de).add(para);
  }
}

// Any cycle between folders, however long, is reported once by the folders on it.
const estado = new Map();
function visitar(pasta, caminho) {
  estado.set(pasta, "visitando");
  for (const proxima of arestas.get(pasta) ?? []) {
    if (estado.get(proxima) === "visitando") {
      erros.push(`ciclo entre pastas: ${[...caminho.slice(caminho.indexOf(proxima)), proxima].join(" → ")}`);
    } else if (!estado.has(proxima)) {
      visitar(proxima, [...caminho, proxima]);
    }
  }
  estado.set(pasta, "feita");
}
for (const pasta of arestas.keys()) if (!estado.has(pasta)) visitar(pasta, [pasta]);

if (erros.length > 0) {
  console.error(`camadas do cliente: ${erros.length} problema(s)`);
  for (const erro of erros) console.error(`  ${erro}`);
  process.exit(1);
}
console.log(`camadas do cliente: ${arestas.size} pastas, nenhum ciclo`);
