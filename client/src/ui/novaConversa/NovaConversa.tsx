// The "Nova conversa" dialog: find a person by name, user name, e-mail or phone and open the direct conversation
// with them (the server answers the existing one when there is one).
import { useEffect, useState } from "react";
import { estadoCliente } from "../../core/comum/estado";
import { useLoja } from "../../core/comum/loja";
import { abrirDireta } from "../../core/envio/operacoes";
import { buscaCurta, criarBuscaDeUsuarios } from "../../core/leitura/buscaDeUsuarios";
import type { Usuario } from "../../registros";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { Modal } from "../comum/Modal";
import "./novaConversa.css";

export function NovaConversa({ aoFechar }: { aoFechar: () => void }) {
  const [busca] = useState(criarBuscaDeUsuarios);
  useEffect(() => () => busca.encerrar(), [busca]);
  const { consulta, resultados, buscando } = useLoja(busca.estado, (e) => e);
  const [texto, setTexto] = useState("");
  const [abrindo, setAbrindo] = useState<string | null>(null);

  const mudar = (valor: string) => {
    setTexto(valor);
    busca.digitar(valor);
  };

  const abrir = async (pessoa: Usuario) => {
    setAbrindo(pessoa.id);
    const id = await abrirDireta(pessoa.id);
    if (id === null) {
      setAbrindo(null);
      return;
    }
    estadoCliente.set({ aberta: id });
    aoFechar();
  };

  const curta = buscaCurta(consulta);
  return (
    <Modal titulo="Nova conversa" onFechar={aoFechar}>
      <div className="nova-busca">
        <Icone nome="busca" />
        <input
          className="nova-campo"
          // biome-ignore lint/a11y/noAutofocus: the dialog exists to type a name into this field
          autoFocus
          value={texto}
          onChange={(evento) => mudar(evento.target.value)}
          placeholder="Nome, @usuário, e-mail ou telefone"
          spellCheck={false}
          data-teste="nova-busca"
        />
        {buscando && <span className="nova-girando" aria-hidden="true" />}
      </div>
      <div className="nova-resultados" data-teste="nova-resultados">
        {curta ? (
          <p className="nova-dica">
            <Icone nome="arroba" />
            Procure pelo nome, pelo @usuário ou pelo telefone completo com DDD.
          </p>
        ) : resultados.length === 0 ? (
          !buscando && <p className="nova-vazio">Ninguém encontrado com “{consulta}”.</p>
        ) : (
          resultados.map((pessoa) => (
            <button
              key={pessoa.id}
              type="button"
              className="nova-pessoa"
              disabled={abrindo !== null}
              onClick={() => void abrir(pessoa)}
              data-pessoa={pessoa.id}
            >
              <Avatar nome={pessoa.name} url={pessoa.avatarUrl} tamanho={42} />
              <span className="nova-nomes">
                <strong>{pessoa.name}</strong>
                {pessoa.username && <small>@{pessoa.username}</small>}
              </span>
              {abrindo === pessoa.id ? <span className="nova-girando" /> : <Icone nome="seta" />}
            </button>
          ))
        )}
      </div>
    </Modal>
  );
}
