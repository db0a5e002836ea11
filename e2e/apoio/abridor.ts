// A stand-in for the system's default handler of some URL schemes, registered in a test home through
// mimeapps.list: it writes each address it is given, one a line, to a file the test reads.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

/** Registers the stand-in for `esquemas` in `casa`; answers the file where opened addresses land. */
export function registrarAbridorDeTeste(casa: string, esquemas: readonly string[]): string {
  const abertos = path.join(casa, "abertos.txt");
  const aplicativos = path.join(casa, "dados", "applications");
  mkdirSync(aplicativos, { recursive: true });
  const tipos = esquemas.map((e) => `x-scheme-handler/${e}`);
  writeFileSync(
    path.join(aplicativos, "abridor-de-teste.desktop"),
    `[Desktop Entry]\nType=Application\nName=Abridor de teste\nExec=sh -c 'echo "$1" >> ${abertos}' abridor %u\n` +
      `MimeType=${tipos.map((t) => `${t};`).join("")}\n`,
  );
  mkdirSync(path.join(casa, "config"), { recursive: true });
  writeFileSync(
    path.join(casa, "config", "mimeapps.list"),
    `[Default Applications]\n${tipos.map((t) => `${t}=abridor-de-teste.desktop\n`).join("")}`,
  );
  return abertos;
}
