import type { Mensagem } from "../../registros";
import { textoDoEvento } from "../../texto/mensagens";
import { Icone } from "../comum/Icone";

/** An event of the conversation: a centred pill, not a bubble. */
export function LinhaDeSistema({ mensagem, eu }: { mensagem: Mensagem; eu: string }) {
  const texto = textoDoEvento(mensagem.content, eu);
  return (
    <div className="sistema">
      <span className="sistema-pilula vidro">
        {texto.startsWith("Chamada") && (
          <Icone nome={texto.includes("perdida") ? "alerta" : "info"} tamanho={13} classe="sistema-icone" />
        )}
        {texto}
      </span>
    </div>
  );
}
