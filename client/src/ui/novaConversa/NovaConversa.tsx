// The "Nova conversa" dialog: find a person by name, user name, e-mail or phone and open the direct conversation
// with them (the server answers the existing one when there is one).
import { type KeyboardEvent, useEffect, useRef, useState } from "react";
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

  // ↓ from the field walks into the results and ↑ back out; Enter on a result opens it, as a button does.
  const resultadosDaTela = useRef<HTMLDivElement>(null);
  const campo = useRef<HTMLInputElement>(null);
  const andar = (evento: KeyboardEvent<HTMLElement>) => {
    if (evento.key !== "ArrowDown" && evento.key !== "ArrowUp") return;
    if (evento.altKey || evento.ctrlKey || evento.metaKey || evento.shiftKey) return;
    const botoes = [...(resultadosDaTela.current?.querySelectorAll<HTMLButtonElement>(".nova-pessoa") ?? [])];
    const ordem = [campo.current, ...botoes].filter((e): e is HTMLInputElement | HTMLButtonElement => e !== null);
    const atual = ordem.indexOf(document.activeElement as HTMLInputElement | HTMLButtonElement);
    if (atual < 0 || ordem.length < 2) return;
    evento.preventDefault();
    const proximo = evento.key === "ArrowDown" ? Math.min(atual + 1, ordem.length - 1) : Math.max(atual - 1, 0);
    ordem[proximo]?.focus();
  };

  const curta = buscaCurta(consulta);
  return (
    <Modal titulo="Nova conversa" onFechar={aoFechar}>
      <div className="nova-busca">
        <Icone nome="busca" />
        <input
          ref={campo}
          className="nova-campo"
          // biome-ignore lint/a11y/noAutofocus: the dialog exists to type a name into this field
          autoFocus
          value={texto}
          onChange={(evento) => mudar(evento.target.value)}
          onKeyDown={andar}
          placeholder="Nome, @usuário, e-mail ou telefone"
          spellCheck={false}
          data-teste="nova-busca"
        />
        {buscando && <span className="nova-girando" aria-hidden="true" />}
      </div>
      <div ref={resultadosDaTela} className="nova-resultados" data-teste="nova-resultados">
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
              onKeyDown={andar}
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
