// "Conversas": asking the phone for the history again, the translation language and the keyboard shortcuts.
import { useState } from "react";
import { trazerConversasDoCelular } from "../../core/conta/historico";
import { escolherIdioma, idiomaDeDestino, idiomaDoSistema, useTraducoes } from "../../core/preferencias/traducao";
import { Icone } from "../comum/Icone";
import { rotuloAlt, rotuloCtrl } from "../comum/modificador";
import { LinhaDeBotao } from "./Linhas";
import { opcoesDeIdioma } from "./regras";
import { Seletor } from "./Seletor";

function LinhaDoIdioma() {
  const idiomas = useTraducoes((t) => t.idiomas);
  const [escolhido, setEscolhido] = useState(idiomaDeDestino);
  const opcoes = opcoesDeIdioma(idiomas, idiomaDoSistema());
  return (
    <div className="ajustes-linha" data-linha="idioma">
      <Icone nome="traduzir" />
      <span className="ajustes-textos">
        <strong>Idioma da tradução</strong>
        <small>“Traduzir” no menu da mensagem mostra o texto neste idioma</small>
      </span>
      <Seletor
        aria-label="Idioma da tradução"
        value={escolhido}
        onChange={(evento) => {
          escolherIdioma(evento.target.value);
          setEscolhido(evento.target.value);
        }}
      >
        {opcoes.map((i) => (
          <option key={i.code} value={i.code}>
            {i.name}
          </option>
        ))}
      </Seletor>
    </div>
  );
}

function Atalhos() {
  const ctrl = rotuloCtrl();
  const alt = rotuloAlt();
  return (
    <div className="ajustes-linha" data-linha="atalhos">
      <Icone nome="teclado" />
      <span className="ajustes-textos">
        <strong>Atalhos</strong>
        <small className="ajustes-atalhos">
          <kbd className="tecla">{ctrl}K</kbd> buscar · <kbd className="tecla">{ctrl}N</kbd> nova conversa ·{" "}
          <kbd className="tecla">{ctrl}I</kbd> dados · <kbd className="tecla">{alt}↑</kbd>/
          <kbd className="tecla">{alt}↓</kbd> conversa anterior/próxima · <kbd className="tecla">Esc</kbd> fechar
        </small>
      </span>
    </div>
  );
}

export function SecaoDeConversas() {
  const traducaoLigada = useTraducoes((t) => t.ligada === true);
  return (
    <section className="ajustes-secao">
      <h3 className="ajustes-titulo">Conversas</h3>
      <LinhaDeBotao
        nome="historico"
        icone="celular"
        titulo="Trazer conversas do celular"
        explicacao="O celular manda de novo o histórico para este computador"
        fim={<Icone nome="seta" />}
        aoClicar={() => void trazerConversasDoCelular()}
      />
      {traducaoLigada && <LinhaDoIdioma />}
      <Atalhos />
    </section>
  );
}
