import type { Mensagem, Registro } from "../../registros";
import { numero, objeto, texto } from "./derivados";

interface Opcao {
  id: string;
  text: string;
}

function lerEnquete(content: unknown): { pergunta: string; opcoes: Opcao[] } | null {
  try {
    const dados = objeto(JSON.parse(texto(content)));
    if (!dados || !Array.isArray(dados.options)) return null;
    const opcoes = dados.options
      .map(objeto)
      .filter((o): o is Registro => o !== null)
      .map((o) => ({ id: String(o.id ?? ""), text: texto(o.text) }));
    return { pergunta: texto(dados.question), opcoes };
  } catch {
    return null;
  }
}

/** A poll with its counts; voting happens on the phone. */
export function Enquete({ mensagem, eu }: { mensagem: Mensagem; eu: string }) {
  const enquete = lerEnquete(mensagem.content);
  if (!enquete) return null;
  const poll = objeto(mensagem.poll) ?? {};
  const votos = (Array.isArray(poll.votes) ? poll.votes.map(objeto) : []).filter((v): v is Registro => v !== null);
  const eleitores = Math.max(1, numero(poll.voters) ?? 0);
  return (
    <div className="enquete">
      <strong>📊 {enquete.pergunta}</strong>
      {enquete.opcoes.map((o) => {
        const voto = votos.find((v) => String(v.optionId) === o.id);
        const contagem = numero(voto?.count) ?? 0;
        const minha = Array.isArray(voto?.userIds) && (voto.userIds as unknown[]).includes(eu);
        return (
          <div key={o.id} className={minha ? "enquete-opcao minha" : "enquete-opcao"}>
            <span
              className="enquete-preenchido"
              style={{ width: `${Math.round((contagem / eleitores) * 100)}%` }}
              data-teste="preenchido"
            />
            <span className="enquete-texto">{o.text}</span>
            <span className="enquete-conta">{contagem}</span>
          </div>
        );
      })}
      <small className="enquete-nota">Votar pelo celular</small>
    </div>
  );
}
