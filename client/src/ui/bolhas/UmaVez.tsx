import { useState } from "react";
import { abrirUmaVez } from "../../core/envio/operacoes";
import type { Mensagem, Registro } from "../../registros";
import { nomeDaMidia } from "../../texto/formatos";
import { texto } from "./derivados";
import { VisorUmaVez } from "./VisorUmaVez";

/** What the view-once block says, by who sent it and who opened it. */
export function rotuloDeUmaVez(m: Mensagem, eu: string, minha: boolean, abrindo: boolean): string {
  const abertaPor = Array.isArray(m.viewOnceOpenedBy) ? m.viewOnceOpenedBy : [];
  const nome = nomeDaMidia(texto(m.type));
  if (minha) {
    if (abertaPor.length > 1) return `Aberta por ${abertaPor.length}`;
    if (abertaPor.length === 1) return "Aberta";
    return `${nome} de visualização única`;
  }
  if (abertaPor.includes(eu)) return "Aberta";
  if (Array.isArray(m.attachments) && m.attachments.length > 0) {
    return abrindo ? "Abrindo…" : `${nome} · Toque para ver`;
  }
  return "Não está mais disponível";
}

/** View-once media: a click opens it once in a full-window viewer. */
export function UmaVez({ mensagem, eu, minha }: { mensagem: Mensagem; eu: string; minha: boolean }) {
  const [abrindo, setAbrindo] = useState(false);
  const [aberto, setAberto] = useState<Registro | null>(null);
  const abertaPor = Array.isArray(mensagem.viewOnceOpenedBy) ? mensagem.viewOnceOpenedBy : [];
  const comMidia = Array.isArray(mensagem.attachments) && mensagem.attachments.length > 0;
  const ativo = !minha && !abertaPor.includes(eu) && comMidia && typeof mensagem.id === "number";
  const abrir = () => {
    if (abrindo || texto(mensagem.publicId) === "") return;
    setAbrindo(true);
    abrirUmaVez(mensagem)
      .then(setAberto)
      .finally(() => setAbrindo(false));
  };
  return (
    <>
      <button type="button" className="uma-vez" disabled={!ativo} onClick={abrir}>
        <span className="uma-vez-selo">1</span>
        {rotuloDeUmaVez(mensagem, eu, minha, abrindo)}
      </button>
      {aberto && <VisorUmaVez anexo={aberto} aoFechar={() => setAberto(null)} />}
    </>
  );
}
