import { useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { abrirEndereco } from "../../core/comum/sistema";
import type { Registro } from "../../registros";
import { texto } from "./derivados";

/** The preview of the link a text carries; a click opens it in the browser. */
export function CartaoDeLink({ link }: { link: Registro }) {
  const [semFoto, setSemFoto] = useState(false);
  const url = texto(link.url);
  const foto = texto(link.imageUrl);
  return (
    <button
      type="button"
      className="cartao-link"
      title={url}
      onClick={() =>
        url !== "" &&
        abrirEndereco(url).catch((erro: unknown) =>
          avisar("erro", typeof erro === "string" ? erro : "Não deu para abrir o link."),
        )
      }
    >
      {foto !== "" && !semFoto && <img src={foto} alt="" loading="lazy" onError={() => setSemFoto(true)} />}
      {texto(link.siteName) !== "" && <small className="cartao-site">{texto(link.siteName)}</small>}
      {texto(link.title) !== "" && <strong>{texto(link.title)}</strong>}
      {texto(link.description) !== "" && <span className="cartao-descricao">{texto(link.description)}</span>}
    </button>
  );
}
