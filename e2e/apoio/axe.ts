// axe-core in the real window. The page's content policy lets no outside script in, so the checker comes through
// the automation session, which runs it in the page as the driver's own script.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

import type { Pagina } from "./pagina";

const fonte = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export interface Violacao {
  id: string;
  impact: string | null;
  help: string;
  nodes: string[];
}

const rodar = `
  const feito = arguments[arguments.length - 1];
  axe.run(document, { resultTypes: ["violations"] }).then(
    (r) => feito(r.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes
        .slice(0, 6)
        .map((n) => n.target.join(" ") + " — " + (n.failureSummary ?? "").replace(/\\s+/g, " ")),
    }))),
    (e) => feito([{ id: "erro", impact: "critical", help: String(e), nodes: [] }]),
  );
`;

/** Runs axe on the page as it stands; answers the violations of impact serious or critical, and prints the count. */
export async function verificarTela(p: Pagina, tela: string): Promise<Violacao[]> {
  const carregado = await p.executar<boolean>("return typeof window.axe === 'object';");
  if (!carregado) await p.executar(`${fonte}\n;return typeof window.axe;`);
  const todas = await p.sessao.executarAssincrono<Violacao[]>(rodar);
  const graves = todas.filter((v) => v.impact === "serious" || v.impact === "critical");
  const menores = todas.filter((v) => !graves.includes(v)).map((v) => `${v.id} ${v.impact}`);
  console.log(
    `axe: ${tela}: ${graves.length} violações graves ou críticas` +
      (menores.length > 0 ? ` (e ${menores.length} menores: ${menores.join(", ")})` : ""),
  );
  for (const v of graves) console.log(`  ${v.impact} ${v.id}: ${v.help}\n    ${v.nodes.join("\n    ")}`);
  return graves;
}
