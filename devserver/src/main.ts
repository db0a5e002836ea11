// devserver/run [--porta N] [--demo] [--sessoes ARQUIVO]: listens on 127.0.0.1, prints its origin as the only line on stdout
// once ready, logs on stderr, stops on SIGTERM or SIGINT.
import { iniciarServidor } from "./servidor.js";

function lerArgumentos(argv: string[]) {
  let porta = 0;
  let demo = false;
  let arquivoDeSessoes: string | undefined;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--demo") demo = true;
    else if (a === "--sessoes" || a.startsWith("--sessoes=")) {
      arquivoDeSessoes = a.includes("=") ? a.slice(a.indexOf("=") + 1) : argv[++i];
      if (!arquivoDeSessoes) {
        console.error("devserver: --sessoes precisa de um arquivo");
        process.exit(2);
      }
    }
    else if (a === "--porta" || a.startsWith("--porta=")) {
      const v = a.includes("=") ? a.slice(a.indexOf("=") + 1) : argv[++i];
      porta = Number(v);
      if (!Number.isInteger(porta) || porta < 0 || porta > 65535) {
        console.error(`devserver: porta inválida: ${v}`);
        process.exit(2);
      }
    } else {
      console.error(`devserver: argumento desconhecido: ${a}\nuso: devserver/run [--porta N] [--demo] [--sessoes ARQUIVO]`);
      process.exit(2);
    }
  }
  return { porta, demo, arquivoDeSessoes };
}

const { porta, demo, arquivoDeSessoes } = lerArgumentos(process.argv.slice(2));
try {
  const s = await iniciarServidor({ porta, demo, arquivoDeSessoes });
  process.stdout.write(`${s.origem}/\n`);
  console.error(`devserver: ouvindo em ${s.origem}/${demo ? " (demonstração)" : ""}`);
  let parando = false;
  const parar = () => {
    if (parando) return;
    parando = true;
    s.fechar().then(() => process.exit(0), () => process.exit(1));
    setTimeout(() => process.exit(0), 3000).unref();
  };
  process.on("SIGTERM", parar);
  process.on("SIGINT", parar);
} catch (e) {
  console.error("devserver: não deu para iniciar:", e);
  process.exit(1);
}
