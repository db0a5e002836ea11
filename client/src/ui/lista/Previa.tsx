import type { Digitando, Mapa } from "../../core/comum/estado";
import type { Conversa } from "../../registros/conversa";
import { previaDaConversa, statusDeEntrega } from "../../texto/mensagens";
import { MarcaDeEntrega } from "../comum/MarcaDeEntrega";

interface Props {
  conversa: Conversa;
  eu: string;
  aberta: boolean;
  digitando: Mapa<Digitando> | undefined;
}

/** The second line of a row: who is typing, else the draft, else the latest message. */
export function Previa({ conversa: c, eu, aberta, digitando }: Props) {
  const quem = digitando ? Object.values(digitando)[0] : undefined;
  if (quem) {
    const texto = (c.type ?? "DIRECT") === "DIRECT" ? "digitando…" : `${quem.nome.split(" ")[0]} está digitando…`;
    return <em className="linha-digitando">{texto}</em>;
  }
  const rascunho = typeof c.draft?.text === "string" ? c.draft.text.trim() : "";
  if (!aberta && rascunho !== "") {
    return (
      <>
        <span className="linha-rascunho">Rascunho:</span> {rascunho.replace(/\s+/g, " ")}
      </>
    );
  }
  const ultima = c.lastLocal ?? null;
  const minha = ultima !== null && eu !== "" && ultima.senderId === eu && ultima.type !== "SYSTEM" && !ultima.deletedAt;
  return (
    <>
      {minha && <MarcaDeEntrega status={statusDeEntrega(ultima, c.deliveredUpToId, c.readUpToId)} />}
      {c.leftAt && ultima === null ? "Você não participa mais" : previaDaConversa(ultima, c.type, eu)}
    </>
  );
}
