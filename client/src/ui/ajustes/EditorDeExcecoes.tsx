// The people a privacy rule excepts on one side: found through the people search, added to the end, taken out one
// by one, and saved as the rule's new list.
import { useEffect, useState } from "react";
import { useLoja } from "../../core/comum/loja";
import { criarBuscaDeUsuarios } from "../../core/leitura/buscaDeUsuarios";
import type { Lado } from "../../core/preferencias/privacidade";
import type { Usuario } from "../../registros";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { Modal } from "../comum/Modal";
import { TITULO_DO_LADO } from "./regras";

interface Props {
  lado: Lado;
  /** The side's list as saved; the editor works on a copy. */
  inicial: readonly Usuario[];
  /** Saves the list; true closes the editor, false (the failure already told) keeps it open. */
  aoSalvar: (lista: readonly Usuario[]) => Promise<boolean>;
  aoFechar: () => void;
}

function Nomes({ pessoa }: { pessoa: Usuario }) {
  return (
    <span className="ajustes-nomes">
      <strong>{pessoa.name}</strong>
      {pessoa.username && <small>@{pessoa.username}</small>}
    </span>
  );
}

export function EditorDeExcecoes({ lado, inicial, aoSalvar, aoFechar }: Props) {
  const [busca] = useState(criarBuscaDeUsuarios);
  useEffect(() => () => busca.encerrar(), [busca]);
  const resultados = useLoja(busca.estado, (e) => e.resultados);
  const [texto, setTexto] = useState("");
  const [pessoas, setPessoas] = useState<readonly Usuario[]>(inicial);
  const [salvando, setSalvando] = useState(false);

  const mudar = (valor: string) => {
    setTexto(valor);
    busca.digitar(valor);
  };
  const incluir = (pessoa: Usuario) => {
    setPessoas((lista) => [...lista, pessoa]);
    mudar("");
  };
  const salvar = async () => {
    setSalvando(true);
    if (await aoSalvar(pessoas)) aoFechar();
    else setSalvando(false);
  };

  const novos = resultados.filter((r) => !pessoas.some((p) => p.id === r.id));
  return (
    <Modal titulo={TITULO_DO_LADO[lado]} onFechar={aoFechar}>
      <div className="ajustes-busca">
        <Icone nome="busca" />
        <input
          // biome-ignore lint/a11y/noAutofocus: the editor opens to find someone
          autoFocus
          className="ajustes-campo"
          value={texto}
          onChange={(evento) => mudar(evento.target.value)}
          placeholder="Procurar pessoa para incluir"
          spellCheck={false}
          data-teste="excecoes-busca"
        />
      </div>
      <div className="ajustes-pessoas" data-teste="excecoes-pessoas">
        {novos.map((pessoa) => (
          <button
            key={pessoa.id}
            type="button"
            className="ajustes-pessoa ajustes-resultado"
            onClick={() => incluir(pessoa)}
            data-resultado={pessoa.id}
          >
            <Avatar nome={pessoa.name} url={pessoa.avatarUrl} tamanho={36} />
            <Nomes pessoa={pessoa} />
            <Icone nome="mais" />
          </button>
        ))}
        {pessoas.map((pessoa) => (
          <div key={pessoa.id} className="ajustes-pessoa" data-pessoa={pessoa.id}>
            <Avatar nome={pessoa.name} url={pessoa.avatarUrl} tamanho={36} />
            <Nomes pessoa={pessoa} />
            <button
              type="button"
              className="botao-icone"
              title="Tirar"
              aria-label="Tirar"
              onClick={() => setPessoas((lista) => lista.filter((p) => p.id !== pessoa.id))}
            >
              <Icone nome="fechar" />
            </button>
          </div>
        ))}
        {novos.length === 0 && pessoas.length === 0 && <p className="ajustes-nota">Ninguém na lista.</p>}
      </div>
      <div className="ajustes-rodape">
        <button type="button" className="ajustes-secundario" onClick={aoFechar}>
          Cancelar
        </button>
        <button type="button" className="botao-primario" disabled={salvando} onClick={() => void salvar()}>
          {salvando ? "Salvando…" : "Salvar"}
        </button>
      </div>
    </Modal>
  );
}
