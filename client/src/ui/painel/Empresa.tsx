import type { Empresa as DadosDaEmpresa } from "../../registros";
import { telefoneFormatado } from "../../texto/formatos";

/** The address line: the street, then " · " and the city, then "/" and the state, each only when known. */
export function linhaDoEndereco({ address, city, state }: DadosDaEmpresa): string {
  return `${address ?? ""}${city ? ` · ${city}` : ""}${state ? `/${state}` : ""}`;
}

export function Empresa({ empresa }: { empresa: DadosDaEmpresa }) {
  const { category, description, hours, address, phone, website } = empresa;
  return (
    <section className="painel-secao" data-teste="painel-empresa">
      <h3 className="painel-rotulo">Empresa</h3>
      {category && <p className="painel-categoria">{category}</p>}
      {description && <p className="painel-texto selecionavel">{description}</p>}
      <div className="painel-detalhes selecionavel">
        {hours && <p>🕑 {hours}</p>}
        {address && <p>📍 {linhaDoEndereco(empresa)}</p>}
        {phone && <p>📞 {telefoneFormatado(phone)}</p>}
        {website && <p>🌐 {website}</p>}
      </div>
    </section>
  );
}
