import type { StatusDeEntrega } from "../../texto/mensagens";
import { Icone } from "./Icone";

/** Where the user's own message stands, as a small mark; the bubbles use it too. */
export function MarcaDeEntrega({ status }: { status: StatusDeEntrega }) {
  switch (status) {
    case "PENDING":
    case "SENDING":
      return <Icone nome="relogio" tamanho={14} classe="marca-entrega" />;
    case "FAILED":
      return <Icone nome="alerta" tamanho={14} classe="marca-entrega marca-falhou" />;
    case "SENT":
      return <Icone nome="check" tamanho={15} traco={2} classe="marca-entrega" />;
    case "DELIVERED":
      return <Icone nome="checks" tamanho={16} traco={2} classe="marca-entrega" />;
    case "READ":
      return <Icone nome="checks" tamanho={16} traco={2} classe="marca-entrega marca-lida" />;
  }
}
